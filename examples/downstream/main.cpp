//===- main.cpp - a C++ program built on the installed mavotest -----------===//
//
// Loads the dialect, walks its register classes as a register allocator
// would, and emits a few instructions as assembly text and machine words.
//
//===----------------------------------------------------------------------===//

//! [includes]
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/raw_ostream.h"

using namespace vorlu;
//! [includes]

/// One line per register class: its type, its size and its registers' names
/// in class-index order.
template <typename RegisterClass>
static void printRegisterClass(mlir::MLIRContext &context) {
  unsigned size = RegisterClass::getRegisterClassSize();
  llvm::outs() << RegisterClass::get(&context) << " (" << size << "):";
  for (unsigned index = 0; index < size; ++index)
    llvm::outs() << " "
                 << RegisterClass::getRegisterAttrForClassIndex(&context, index)
                        .getRegisterAssembly();
  llvm::outs() << "\n";
}

int main() {
  //! [load]
  mlir::MLIRContext context;
  context.loadDialect<mavotest::MAVOTestDialect>(); // loads `mavo` first

  auto a0 = mavotest::IntegerRegisterType::getRegisterAttrForClassIndex(
      &context, 10);
  llvm::outs() << a0.getRegisterAssembly() << " is x" << a0.getClassIndex()
               << " of " << a0.getType() << "\n";
  //! [load]

  printRegisterClass<mavotest::IntegerRegisterType>(context);
  printRegisterClass<mavotest::FloatRegisterType>(context);

  //! [emit]
  // One constant attribute per operand, in operand order.
  mlir::Attribute add[] = {mavotest::RegA0Attr::get(&context),
                           mavotest::RegA1Attr::get(&context),
                           mavotest::RegA2Attr::get(&context)};
  mavotest::ADD::printInstructionAssembly(llvm::outs(), add); // add a0, a1, a2
  llvm::outs() << "\n";
  mavotest::ADD::printInstructionBinary(llvm::outs(), add); // C58533
  llvm::outs() << "\n";

  mlir::Attribute addi[] = {
      mavotest::RegT0Attr::get(&context), mavotest::RegZeroAttr::get(&context),
      mavo::ImmediateAttr::get(&context, llvm::APInt(12, -1, true))};
  mavotest::ADDI::printInstructionAssembly(llvm::outs(), addi); // addi t0, zero, -1
  llvm::outs() << "\n";
  mavotest::ADDI::printInstructionBinary(llvm::outs(), addi); // FFF00293
  llvm::outs() << "\n";
  //! [emit]
  return 0;
}

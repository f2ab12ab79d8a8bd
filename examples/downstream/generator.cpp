//===- generator.cpp - a test generator in C++ ---------------------------===//
//
// Sums 10 + 9 + ... + 1 in a loop, emits the program as standard assembly,
// runs it on the model and checks a0 and the exit status.
//
//===----------------------------------------------------------------------===//

//! [includes]
#include "mavotest/Exec/Machine.h"
#include "mavotest/Program/Emission.h"
#include "mavotest/Program/ProgramBuilder.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mlir/IR/Verifier.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

using namespace vorlu::mavotest;
//! [includes]

int main() {
  //! [build]
  mlir::MLIRContext context;
  mlir::OwningOpRef<mlir::ModuleOp> module =
      mlir::ModuleOp::create(mlir::UnknownLoc::get(&context));
  program::ProgramBuilder b(*module);
  b.create("addi", {"a0", "zero", 0});
  b.create("addi", {"t0", "zero", 10});
  b.placeLabel("loop");
  b.create("add", {"a0", "a0", "t0"});
  b.create("addi", {"t0", "t0", -1});
  b.create("bne", {"t0", "zero", program::Operand::label("loop")});
  b.create("addi", {"a7", "zero", 93});
  b.create("ecall");
  //! [build]
  //! [emit]
  program::EmissionOptions options;
  options.syntax = program::AssemblySyntax::Standard;
  options.layout.textAddress = 0x10000;
  llvm::SourceMgr noSource; // built in memory: no text names the values
  program::SourceValueNames names(noSource);
  mlir::Block &body = *module->getBody();
  if (mlir::failed(mlir::verify(*module)) ||
      mlir::failed(program::emitProgram(&context, body, options, names,
                                        llvm::outs())))
    return 1;
  //! [emit]
  //! [run]
  auto layout =
      program::ProgramLayout::compute(&context, body, options.layout, names);
  auto executable = exec::Program::fromLayout(*layout); // laid out above
  exec::Machine machine(*executable);
  exec::RunResult result = machine.run(1000);
  uint32_t sum = machine.getRegister(10); // a0
  llvm::outs() << "# exit " << result.exitStatus << " after " << result.steps
               << " steps, a0 = " << sum << "\n";
  return result.reason == exec::StopReason::Exit && sum == 55 ? 0 : 1;
  //! [run]
}

//===- generator.cpp - a test generator in C++ ---------------------------===//
//
// Sums 10 + 9 + ... + 1 in a loop, emits the program as standard assembly,
// runs it on the model and checks a0 and the exit status.
//
//===----------------------------------------------------------------------===//

//! [includes]
#include "mavotest/Exec/Executable.h"
#include "mavotest/Program/ProgramBuilder.h"

#include "llvm/Support/raw_ostream.h"

using namespace vorlu::mavotest;
//! [includes]

int main() {
  //! [build]
  mlir::MLIRContext context;
  program::ProgramBuilder b(context); // a new program: a module of its own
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
  if (mlir::failed(b.emit(options, llvm::outs()))) // verifies first
    return 1;
  //! [emit]
  //! [run]
  auto state = exec::runProgram(&context, b.getBody(), options.layout);
  if (mlir::failed(state))
    return 1;
  uint32_t sum = state->registers[10]; // a0
  llvm::outs() << "# exit " << state->exitStatus << " after "
               << state->result.steps << " steps, a0 = " << sum << "\n";
  return state->result.reason == exec::StopReason::Exit && sum == 55 ? 0 : 1;
  //! [run]
}

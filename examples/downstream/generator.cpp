//===- generator.cpp - a test generator in C++ ---------------------------===//
//
// Sums 10 + 9 + ... + 1 in a loop that also stores the digits 9 ... 0 into
// a memory region, writes them to standard output and exits with the sum;
// emits the program as standard assembly, runs it on the model and checks
// a0, the exit status and what it wrote.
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
  mlir::Value digits = b.addRegion({/*name=*/"digits", /*size=*/10});
  b.create("la", {"a1", digits});
  b.create("addi", {"a0", "zero", 0});
  b.create("addi", {"t0", "zero", 10});
  b.placeLabel("loop");
  b.create("add", {"a0", "a0", "t0"});
  b.create("addi", {"t1", "t0", '0' - 1}); // the digit t0 - 1
  b.create("sb", {"t1", "a1", 0});
  b.create("addi", {"a1", "a1", 1});
  b.create("addi", {"t0", "t0", -1});
  b.create("bne", {"t0", "zero", program::Operand::label("loop")});
  b.create("addi", {"s0", "a0", 0}); // the sum, kept over the write
  b.create("addi", {"a0", "zero", 1}); // write(1, digits, 10)
  b.create("la", {"a1", program::Operand::region("digits")});
  b.create("addi", {"a2", "zero", 10});
  b.create("addi", {"a7", "zero", 64});
  b.create("ecall");
  b.create("addi", {"a0", "s0", 0}); // exit(sum)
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
               << state->result.steps << " steps, a0 = " << sum << ", wrote "
               << state->standardOutput << "\n";
  return state->result.reason == exec::StopReason::Exit && sum == 55 &&
                 state->standardOutput == "9876543210"
             ? 0
             : 1;
  //! [run]
}

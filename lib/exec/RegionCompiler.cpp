//===- RegionCompiler.cpp - hot code of a machine as host code ------------===//
//
// One LLJIT serves the process, made when a machine first has a hot block;
// each compiler (one per machine that got a hot block) has a JITDylib of
// its own, removed with it. A region becomes one function of one module:
// guest registers in allocas that PromoteMemToReg turns into SSA values,
// every exit through one block that stores back the registers the region
// writes and the steps left. The JIT uses the process's one LLVM: the
// static archives linked into a static tool, libLLVM.so under the shared
// libraries.
//
//===----------------------------------------------------------------------===//

#include "RegionCompiler.h"
#include "Semantics.h"

#include "llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/ExecutionEngine/Orc/ThreadSafeModule.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Pass.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Transforms/Utils.h"

#include <atomic>
#include <map>
#include <mutex>

using namespace llvm;
using namespace vorlu::mavotest::exec;
using namespace vorlu::mavotest::exec::detail;

//===----------------------------------------------------------------------===//
// The process's JIT
//===----------------------------------------------------------------------===//

namespace vorlu::mavotest::exec::detail {

/// The one LLJIT of the process, made on first use; null when this process
/// cannot make host code. Adding, looking up and removing code is
/// serialised by `mutex`: machines on several threads compile one at a time.
struct ProcessJit {
  std::unique_ptr<orc::LLJIT> jit;
  std::mutex mutex;
  std::atomic<uint64_t> nextName{0};

  static ProcessJit &get() {
    static ProcessJit *instance = [] {
      auto *made = new ProcessJit;
      if (InitializeNativeTarget() || InitializeNativeTargetAsmPrinter())
        return made;
      Expected<std::unique_ptr<orc::LLJIT>> jit =
          orc::LLJITBuilder()
              // Compiled code calls nothing by name: no platform runtime,
              // no symbols of the process.
              .setPlatformSetUp(orc::setUpInactivePlatform)
              .setLinkProcessSymbolsByDefault(false)
              .setNumCompileThreads(0)
              .create();
      if (!jit) {
        consumeError(jit.takeError());
        return made;
      }
      made->jit = std::move(*jit);
      return made;
    }();
    return *instance;
  }
};

} // namespace vorlu::mavotest::exec::detail

namespace {

//===----------------------------------------------------------------------===//
// Building a region
//===----------------------------------------------------------------------===//

/// Builds the function of the region entered at one instruction.
class RegionBuilder {
public:
  RegionBuilder(const RegionTarget &target, Module &module)
      : target(target), context(module.getContext()), builder(context),
        i32(builder.getInt32Ty()),
        i64(builder.getInt64Ty()), ptr(builder.getPtrTy()) {
    function = Function::Create(FunctionType::get(i64, {ptr}, false),
                                Function::ExternalLinkage, "region", module);
    function->addParamAttr(0, Attribute::NoAlias);
    entry = BasicBlock::Create(context, "entry", function);
    exit = BasicBlock::Create(context, "exit", function);
    builder.SetInsertPoint(entry);
    for (unsigned index = 1; index < kNumRegisters; ++index)
      registerSlots[index] = builder.CreateAlloca(i32);
    remainingSlot = builder.CreateAlloca(i64);
    builder.CreateStore(builder.CreateLoad(i64, function->getArg(0)),
                        remainingSlot);
    builder.SetInsertPoint(exit);
    exitCode = builder.CreatePHI(i64, 4);
  }

  /// Builds the region; false when its first instruction is one for the
  /// interpreter, so that there is nothing to compile.
  bool build(size_t leader) {
    if (!runsInline(target.code[leader]))
      return false;
    BasicBlock *first = getBlock(leader);
    while (!pending.empty()) {
      size_t next = pending.back();
      pending.pop_back();
      buildBlock(next);
    }
    finishEntry(first);
    finishExit();
    return true;
  }

  Function *getFunction() const { return function; }

private:
  //===--------------------------------------------------------------------===//
  // Blocks and exits
  //===--------------------------------------------------------------------===//

  /// The host block of the guest block entered at `index`: one of the
  /// region while there is room, else an exit to the interpreter there.
  BasicBlock *getBlock(size_t index) {
    auto found = blocks.find(index);
    if (found != blocks.end())
      return found->second;
    if (index >= target.codeSize - 1 || blocks.size() >= kMaxRegionBlocks)
      return makeExit(index, /*interpret=*/false, 0);
    BasicBlock *block = BasicBlock::Create(context, "", function);
    blocks[index] = block;
    pending.push_back(index);
    return block;
  }

  /// A block that leaves the region for instruction `index`, giving back
  /// `stepsBack` steps that were counted and did not run.
  BasicBlock *makeExit(size_t index, bool interpret, uint64_t stepsBack) {
    IRBuilderBase::InsertPointGuard guard(builder);
    BasicBlock *block = BasicBlock::Create(context, "", function);
    builder.SetInsertPoint(block);
    if (stepsBack != 0)
      builder.CreateStore(
          builder.CreateAdd(builder.CreateLoad(i64, remainingSlot),
                            builder.getInt64(stepsBack)),
          remainingSlot);
    builder.CreateBr(exit);
    exitCode->addIncoming(builder.getInt64(index * 2 + (interpret ? 1 : 0)),
                          block);
    return block;
  }

  /// Leaves the region at instruction `index` of a block under way, for
  /// the interpreter to run it and the rest of its block.
  BasicBlock *makeInterpreterExit(size_t index) {
    return makeExit(index, /*interpret=*/true, target.code[index].runLength);
  }

  /// Whether compiled code runs the instruction itself.
  static bool runsInline(const PreparedInstruction &instruction) {
    KindFields fields = getKindFields(instruction.kind());
    // Branches and jumps only to a target inside the program, checked when
    // they were prepared.
    return isStraightLine(fields.family) ||
           ((fields.family == Family::Branch ||
             fields.family == Family::JumpAndLink) &&
            fields.alternate);
  }

  //===--------------------------------------------------------------------===//
  // Registers
  //===--------------------------------------------------------------------===//

  Value *readRegister(unsigned index) {
    if (index == 0 || index >= kNumRegisters)
      return builder.getInt32(0);
    used |= 1u << index;
    return builder.CreateLoad(i32, registerSlots[index]);
  }
  void writeRegister(unsigned index, Value *value) {
    // x0 and the sink that writes to x0 go to.
    if (index == 0 || index >= kNumRegisters)
      return;
    used |= 1u << index;
    written |= 1u << index;
    builder.CreateStore(value, registerSlots[index]);
  }

  Value *constantAddress(const void *address) {
    return builder.CreateIntToPtr(
        builder.getInt64(reinterpret_cast<uintptr_t>(address)), ptr);
  }

  /// Loads the registers the region reads on entry, then enters it.
  void finishEntry(BasicBlock *first) {
    builder.SetInsertPoint(entry);
    Value *file = constantAddress(target.registers);
    for (unsigned index = 1; index < kNumRegisters; ++index)
      if (used & (1u << index))
        builder.CreateStore(
            builder.CreateLoad(
                i32, builder.CreateConstInBoundsGEP1_32(i32, file, index)),
            registerSlots[index]);
    builder.CreateBr(first);
  }

  /// Stores back the registers the region writes and the steps left.
  void finishExit() {
    builder.SetInsertPoint(exit);
    Value *file = constantAddress(target.registers);
    for (unsigned index = 1; index < kNumRegisters; ++index)
      if (written & (1u << index))
        builder.CreateStore(
            builder.CreateLoad(i32, registerSlots[index]),
            builder.CreateConstInBoundsGEP1_32(i32, file, index));
    builder.CreateStore(builder.CreateLoad(i64, remainingSlot),
                        function->getArg(0));
    builder.CreateRet(exitCode);
  }

  //===--------------------------------------------------------------------===//
  // Instructions
  //===--------------------------------------------------------------------===//

  /// The guest block entered at `leader`: the steps of the block off the
  /// count (or an exit when they are not left), then its instructions.
  void buildBlock(size_t leader) {
    builder.SetInsertPoint(blocks[leader]);
    unsigned length = target.code[leader].runLength;
    Value *remaining = builder.CreateLoad(i64, remainingSlot);
    BasicBlock *body = BasicBlock::Create(context, "", function);
    builder.CreateCondBr(
        builder.CreateICmpULT(remaining, builder.getInt64(length)),
        makeExit(leader, /*interpret=*/false, 0), body);
    builder.SetInsertPoint(body);
    builder.CreateStore(builder.CreateSub(remaining, builder.getInt64(length)),
                        remainingSlot);
    for (size_t index = leader; index < leader + length; ++index) {
      const PreparedInstruction &instruction = target.code[index];
      if (!runsInline(instruction)) {
        builder.CreateBr(makeInterpreterExit(index));
        return;
      }
      if (buildInstruction(index, instruction))
        return;
    }
    // The block ends without a transfer: at the longest length of a block
    // or before the end of the program.
    builder.CreateBr(getBlock(leader + length));
  }

  /// Builds one instruction; true when it ended the host block (a branch or
  /// jump).
  bool buildInstruction(size_t index, const PreparedInstruction &i) {
    KindFields fields = getKindFields(i.kind());
    switch (fields.family) {
    case Family::RegisterAlu:
      writeRegister(i.rd, buildAlu(fields, readRegister(i.rs1),
                                   readRegister(i.rs2)));
      return false;
    case Family::ImmediateAlu:
      writeRegister(i.rd, buildAlu(fields, readRegister(i.rs1),
                                   builder.getInt32(i.immediate)));
      return false;
    case Family::Load:
      buildLoad(fields.funct3, i);
      return false;
    case Family::Store:
      buildStore(index, fields.funct3, i);
      return false;
    case Family::LoadUpper:
      writeRegister(i.rd, builder.getInt32(i.immediate));
      return false;
    case Family::AddUpperToPc:
      writeRegister(i.rd, builder.getInt32(i.address + i.immediate));
      return false;
    case Family::Branch: {
      size_t taken = fields.loopDistance != 0
                         ? index - fields.loopDistance
                         : index + (int32_t(i.immediate) >> 2);
      builder.CreateCondBr(buildCondition(fields.funct3, readRegister(i.rs1),
                                          readRegister(i.rs2)),
                           getBlock(taken), getBlock(index + 1));
      return true;
    }
    case Family::JumpAndLink:
      writeRegister(i.rd, builder.getInt32(i.address + 4));
      builder.CreateBr(getBlock(index + (int32_t(i.immediate) >> 2)));
      return true;
    default:
      llvm_unreachable("an instruction for the interpreter");
    }
  }

  /// The operation funct3 selects; the alternate bit is funct7[5] (sub,
  /// sra, srai). Shift amounts are the low five bits of the operand.
  Value *buildAlu(const KindFields &fields, Value *a, Value *b) {
    auto shiftAmount = [&] { return builder.CreateAnd(b, 31); };
    switch (fields.funct3) {
    case 0:
      return fields.alternate ? builder.CreateSub(a, b)
                              : builder.CreateAdd(a, b);
    case 1:
      return builder.CreateShl(a, shiftAmount());
    case 2:
      return builder.CreateZExt(builder.CreateICmpSLT(a, b), i32);
    case 3:
      return builder.CreateZExt(builder.CreateICmpULT(a, b), i32);
    case 4:
      return builder.CreateXor(a, b);
    case 5:
      return fields.alternate ? builder.CreateAShr(a, shiftAmount())
                              : builder.CreateLShr(a, shiftAmount());
    case 6:
      return builder.CreateOr(a, b);
    default:
      return builder.CreateAnd(a, b);
    }
  }

  /// funct3[2:1] selects the comparison, funct3[0] negates it.
  Value *buildCondition(unsigned funct3, Value *a, Value *b) {
    switch (funct3) {
    case 0:
      return builder.CreateICmpEQ(a, b);
    case 1:
      return builder.CreateICmpNE(a, b);
    case 4:
      return builder.CreateICmpSLT(a, b);
    case 5:
      return builder.CreateICmpSGE(a, b);
    case 6:
      return builder.CreateICmpULT(a, b);
    default:
      return builder.CreateICmpUGE(a, b);
    }
  }

  /// Whether an access of `width` bytes at `address` lies inside the page
  /// the memory accessed last, where it is a host access of its own.
  Value *buildInsideLastPage(Value *address, unsigned width) {
    Value *pageNumber = builder.CreateLoad(
        i32, constantAddress(target.memory->getLastPageNumberSlot()));
    Value *inside =
        builder.CreateICmpEQ(builder.CreateLShr(address, 12), pageNumber);
    if (width > 1)
      inside = builder.CreateAnd(
          inside,
          builder.CreateICmpULE(
              builder.CreateAnd(address, Memory::kPageSize - 1),
              builder.getInt32(Memory::kPageSize - width)));
    return inside;
  }
  Value *buildPagePointer(Value *address) {
    Value *page =
        builder.CreateLoad(ptr, constantAddress(target.memory->getLastPageSlot()));
    return builder.CreateInBoundsGEP(
        builder.getInt8Ty(), page,
        builder.CreateZExt(
            builder.CreateAnd(address, Memory::kPageSize - 1), i64));
  }

  /// funct3[1:0] is log2 of the width, funct3[2] set for zero extension.
  void buildLoad(unsigned funct3, const PreparedInstruction &i) {
    unsigned width = 1u << (funct3 & 3);
    Type *accessType = builder.getIntNTy(8 * width);
    Value *address =
        builder.CreateAdd(readRegister(i.rs1), builder.getInt32(i.immediate));
    BasicBlock *fast = BasicBlock::Create(context, "", function);
    BasicBlock *slow = BasicBlock::Create(context, "", function);
    BasicBlock *join = BasicBlock::Create(context, "", function);
    builder.CreateCondBr(buildInsideLastPage(address, width), fast, slow);

    builder.SetInsertPoint(fast);
    Value *bytes = builder.CreateAlignedLoad(accessType,
                                             buildPagePointer(address),
                                             MaybeAlign(1));
    Value *extended = (funct3 & 4) || width == 4
                          ? builder.CreateZExt(bytes, i32)
                          : builder.CreateSExt(bytes, i32);
    builder.CreateBr(join);

    builder.SetInsertPoint(slow);
    FunctionType *readType = FunctionType::get(i32, {ptr, i32, i32}, false);
    Value *read = builder.CreateCall(
        readType, constantAddress(reinterpret_cast<void *>(target.read)),
        {constantAddress(target.memory), address, builder.getInt32(width)});
    if (!(funct3 & 4) && width < 4)
      read = builder.CreateSExt(builder.CreateTrunc(read, accessType), i32);
    builder.CreateBr(join);

    builder.SetInsertPoint(join);
    PHINode *value = builder.CreatePHI(i32, 2);
    value->addIncoming(extended, fast);
    value->addIncoming(read, slow);
    writeRegister(i.rd, value);
  }

  /// funct3 is log2 of the width. A store that overlaps the program, or
  /// that needs memory beyond the limit, is the interpreter's.
  void buildStore(size_t index, unsigned funct3, const PreparedInstruction &i) {
    unsigned width = 1u << funct3;
    Type *accessType = builder.getIntNTy(8 * width);
    Value *address =
        builder.CreateAdd(readRegister(i.rs1), builder.getInt32(i.immediate));
    Value *value = readRegister(i.rs2);
    BasicBlock *outsideProgram = BasicBlock::Create(context, "", function);
    BasicBlock *fast = BasicBlock::Create(context, "", function);
    BasicBlock *slow = BasicBlock::Create(context, "", function);
    BasicBlock *join = BasicBlock::Create(context, "", function);
    // The stores that overlap [begin, end) start in [begin - width + 1, end).
    Value *overlaps = builder.CreateICmpULT(
        builder.CreateSub(address,
                          builder.getInt32(target.programBegin - (width - 1))),
        builder.getInt32(target.programBytes + (width - 1)));
    builder.CreateCondBr(overlaps, makeInterpreterExit(index), outsideProgram);

    builder.SetInsertPoint(outsideProgram);
    builder.CreateCondBr(buildInsideLastPage(address, width), fast, slow);

    builder.SetInsertPoint(fast);
    builder.CreateAlignedStore(builder.CreateTrunc(value, accessType),
                               buildPagePointer(address), MaybeAlign(1));
    builder.CreateBr(join);

    builder.SetInsertPoint(slow);
    // `bool` comes back as a byte.
    FunctionType *writeType =
        FunctionType::get(builder.getInt8Ty(), {ptr, i32, i32, i32}, false);
    Value *done = builder.CreateICmpNE(
        builder.CreateCall(
            writeType, constantAddress(reinterpret_cast<void *>(target.write)),
            {constantAddress(target.memory), address, builder.getInt32(width),
             value}),
        builder.getInt8(0));
    // The interpreter runs it again and stops there: what the failed write
    // wrote before the missing page it writes the same.
    builder.CreateCondBr(done, join, makeInterpreterExit(index));

    builder.SetInsertPoint(join);
  }

  const RegionTarget &target;
  LLVMContext &context;
  IRBuilder<> builder;
  Type *i32, *i64, *ptr;
  Function *function;
  BasicBlock *entry, *exit;
  PHINode *exitCode;
  AllocaInst *registerSlots[kNumRegisters] = {};
  AllocaInst *remainingSlot;
  /// The guest registers the region reads or writes, and writes.
  uint32_t used = 0, written = 0;
  /// The host block of each guest block of the region, and those not built.
  std::map<size_t, BasicBlock *> blocks;
  std::vector<size_t> pending;
};

} // namespace

//===----------------------------------------------------------------------===//
// Compilers
//===----------------------------------------------------------------------===//

std::unique_ptr<RegionCompiler> RegionCompiler::create() {
  ProcessJit &process = ProcessJit::get();
  if (!process.jit)
    return nullptr;
  std::lock_guard<std::mutex> lock(process.mutex);
  Expected<orc::JITDylib &> library = process.jit->createJITDylib(
      "machine" + std::to_string(process.nextName++));
  if (!library) {
    consumeError(library.takeError());
    return nullptr;
  }
  return std::unique_ptr<RegionCompiler>(new RegionCompiler(process, *library));
}

bool RegionCompiler::isAvailable() { return ProcessJit::get().jit != nullptr; }

RegionCompiler::~RegionCompiler() {
  std::lock_guard<std::mutex> lock(process.mutex);
  consumeError(process.jit->getExecutionSession().removeJITDylib(library));
}

CompiledRegion RegionCompiler::compile(const RegionTarget &target,
                                       size_t leader) {
  auto context = std::make_unique<LLVMContext>();
  auto module = std::make_unique<Module>("region", *context);
  RegionBuilder builder(target, *module);
  if (!builder.build(leader))
    return nullptr;
  std::string name = "region" + std::to_string(process.nextName++);
  builder.getFunction()->setName(name);
  orc::LLJIT &jit = *process.jit;
  module->setDataLayout(jit.getDataLayout());
  module->setTargetTriple(jit.getTargetTriple());
  assert(!verifyModule(*module, &errs()) && "a region of invalid IR");

  legacy::FunctionPassManager passes(module.get());
  passes.add(createPromoteMemoryToRegisterPass());
  passes.doInitialization();
  passes.run(*builder.getFunction());
  passes.doFinalization();

  std::lock_guard<std::mutex> lock(process.mutex);
  if (Error error = jit.addIRModule(
          library,
          orc::ThreadSafeModule(std::move(module), std::move(context)))) {
    consumeError(std::move(error));
    return nullptr;
  }
  Expected<orc::ExecutorAddr> address = jit.lookup(library, name);
  if (!address) {
    consumeError(address.takeError());
    return nullptr;
  }
  return address->toPtr<CompiledRegion>();
}

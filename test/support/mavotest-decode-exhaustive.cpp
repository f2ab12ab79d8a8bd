//===- mavotest-decode-exhaustive.cpp - every word through the decoder ----===//
//
// Decodes every one of the 2^32 words and encodes each decoded instruction
// back through its binary emitter: the word must come back unchanged. Prints
// how many words decode, per instruction and in all, and exits 1 at the
// first word that does not come back. Run by `make check-exhaustive`, which
// is not part of `make check`: it takes minutes. The first argument, if
// any, is the number of threads.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Decoder.h"

#include "mavo/MAVODialect.h"
#include "mavo/MAVOInterfaces.h"
#include "mavotest/MAVOTestDialect.h"

#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/Threading.h"
#include "llvm/Support/raw_ostream.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;

int main(int argc, char **argv) {
  MLIRContext context;
  context.loadDialect<vorlu::mavo::MAVODialect, MAVOTestDialect>();

  constexpr uint64_t kWords = uint64_t(1) << 32;
  constexpr uint64_t kChunk = uint64_t(1) << 24;
  std::atomic<uint64_t> nextChunk{0};
  std::atomic<bool> failed{false};
  std::mutex merge;
  std::map<std::string, uint64_t> counts;

  auto work = [&] {
    llvm::DenseMap<const void *, uint64_t> local;
    llvm::SmallString<16> text;
    for (uint64_t start; !failed &&
                         (start = nextChunk.fetch_add(kChunk)) < kWords;) {
      for (uint64_t word = start; word < start + kChunk; ++word) {
        std::optional<DecodedInstruction> decoded =
            decodeInstruction(&context, uint32_t(word));
        if (!decoded)
          continue;
        text.clear();
        llvm::raw_svector_ostream os(text);
        decoded->name.getInterface<vorlu::mavo::InstructionOpInterface>()
            ->printInstructionBinary(os, decoded->operands);
        uint64_t back = 0;
        if (StringRef(text).getAsInteger(16, back) || back != word) {
          std::lock_guard<std::mutex> lock(merge);
          llvm::errs() << "word " << llvm::format_hex(word, 10) << " decodes as "
                       << decoded->name.getStringRef() << ", which encodes as '"
                       << text << "'\n";
          failed = true;
          return;
        }
        ++local[decoded->name.getAsOpaquePointer()];
      }
    }
    std::lock_guard<std::mutex> lock(merge);
    for (auto [name, count] : local)
      counts[OperationName::getFromOpaquePointer(name).getStringRef().str()] +=
          count;
  };

  std::vector<std::thread> threads;
  // The threads to use: the first argument, or every hardware thread.
  unsigned threadCount = argc > 1 ? unsigned(std::stoul(argv[1])) : 0;
  if (threadCount == 0)
    threadCount = llvm::hardware_concurrency().compute_thread_count();
  for (unsigned i = 0; i < threadCount; ++i)
    threads.emplace_back(work);
  for (std::thread &thread : threads)
    thread.join();
  if (failed)
    return 1;

  uint64_t total = 0;
  for (const auto &[name, count] : counts) {
    llvm::outs() << name << " " << count << "\n";
    total += count;
  }
  llvm::outs() << "all " << kWords << " words: " << total
               << " decode and encode back unchanged, " << kWords - total
               << " are refused\n";
  return 0;
}

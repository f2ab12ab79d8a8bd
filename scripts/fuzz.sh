#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while:
#   scripts/fuzz.sh [BUILD_DIR [SECONDS_PER_TARGET]]
# Seeds come from the lit tests and examples (split at `// -----`); what the
# fuzzers learn is kept in BUILD_DIR/fuzz-corpus for the next run, and any
# finding lands in BUILD_DIR/fuzz-artifacts. The targets run in parallel, one
# core each. Exits non-zero on a finding.
set -uo pipefail

build=${1:-build-fuzz}
seconds=${2:-60}
root="$(cd "$(dirname "$0")/.." && pwd)"
seeds="$build/fuzz-seeds"
corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"

rm -rf "$seeds"
mkdir -p "$seeds/parser" "$seeds/program" "$seeds/validation" "$seeds/emitter" \
  "$seeds/run" "$artifacts"

python3 - "$root" "$seeds" <<'PY'
import pathlib, sys
root, seeds = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
sources = sorted(root.glob("test/**/*.mlir")) + sorted(root.glob("examples/**/*.mlir"))
count = 0
for source in sources:
    for i, chunk in enumerate(source.read_text().split("// -----")):
        lines = [l for l in chunk.splitlines() if not l.lstrip().startswith("// RUN")]
        text = "\n".join(lines).strip() + "\n"
        if text.strip():
            name = f"{source.relative_to(root)}.{i}".replace("/", "_")
            # The whole-program target starts from the same programs.
            for target in ("parser", "program"):
                (seeds / target / name).write_text(text)
            count += 1
# The validation target reads the text first and its choices (width, content
# type, register) from the last bytes.
for i, (text, width) in enumerate([("4095", 12), ("4096", 12), ("0x1F", 5),
                                   ("031", 8), ("0b101", 3), ("0", 1),
                                   ("0xFFFFFFFF", 32), ("18446744073709551616", 64),
                                   ("-1", 12), ("", 7)]):
    data = text.encode() + bytes([10, 5, width - 1])
    (seeds / "validation" / f"seed{i}").write_bytes(data)
# The emitter target reads its choices from the end of the input (instruction,
# well-formed or not, operand signature or attribute count) and the operands'
# bytes before them; a label name comes from the front. One seed per
# instruction and signature index, well-formed and not, so that every
# instruction is reached from the first run; operand bytes vary by seed.
import random
rng = random.Random(13)
labels = [b"loop", b"a\nb:", b"\r", b"x\x00y", b"", b"\"q\"", b"1f", b"_start$.1"]
emitter = 0
for instruction in range(64):
    for signature in range(4):
        for well_formed in (1, 0):
            label = labels[(instruction + signature) % len(labels)]
            # The label string ends at a backslash that a byte other than
            # a backslash follows.
            label = label.replace(b"\\", b"\\\\") + b"\\;"
            body = bytes(rng.randrange(256) for _ in range(40))
            tail = bytes([signature if well_formed else signature % 6,
                          well_formed, instruction])
            (seeds / "emitter" / f"seed{emitter}").write_bytes(label + body + tail)
            emitter += 1
# The run target reads machine words first, then register values (5 bytes
# each: register, value), the text address (4 bytes) and their count (1).
import struct
programs = [
    [0x05D00893, 0x00A00513, 0x00000073],              # exit with status 10
    [0x00A00293, 0xFFF28293, 0xFE029EE3, 0x00100073],  # count down, ebreak
    [0x00000517, 0x00C50513, 0x00052583, 0x00B52023],  # auipc, loads, stores
]
for i, words in enumerate(programs):
    for address in (0, 0x10000, 0xFFFFFFF0):
        data = b"".join(struct.pack("<I", w) for w in words)
        data += bytes([10]) + struct.pack("<I", 5) + struct.pack("<I", address) + bytes([1])
        (seeds / "run" / f"seed{i}-{address:x}").write_bytes(data)
print(f"fuzz: {count} parser and program seeds from {len(sources)} files, "
      f"{emitter} emitter seeds")
PY

# Each target runs on one core, all at once; a target's exit status is its
# verdict.
run() {
  local name=$1
  shift
  local fuzzer="$build/bin/mavotest-$name-fuzzer"
  local log="$build/fuzz-$name.log"
  mkdir -p "$corpus/$name"
  "$fuzzer" "$corpus/$name" "$seeds/$name" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$@" >"$log" 2>&1
}

# What a target's log says about its run: executions and the coverage
# (edges, features) and corpus it ended with.
report() {
  local name=$1 rc=$2
  local log="$build/fuzz-$name.log"
  local runs done
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  done=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' | tail -1)
  echo "fuzz: $name: ${runs:-?} executions, ${done:-no final line}, exit $rc (log: $log)"
  if [ "$rc" -ne 0 ]; then
    grep -m1 -A30 -E '^==[0-9]+==ERROR|property violated|runtime error' "$log"
    return 1
  fi
}

# The program target's dictionary: the textual IR's tokens and its own.
cat "$root/fuzz/mlir.dict" "$root/fuzz/program.dict" >"$build/fuzz-program.dict"

targets=(parser program emitter validation run)
echo "fuzz: ${targets[*]} for ${seconds}s each, in parallel"
declare -A pids
run parser -dict="$root/fuzz/mlir.dict" -max_len=65536 & pids[parser]=$!
run program -dict="$build/fuzz-program.dict" -max_len=8192 & pids[program]=$!
run emitter -max_len=512 & pids[emitter]=$!
run validation -max_len=512 & pids[validation]=$!
run run -max_len=1024 & pids[run]=$!

status=0
for name in "${targets[@]}"; do
  wait "${pids[$name]}"
  report "$name" $? || status=1
done
exit $status

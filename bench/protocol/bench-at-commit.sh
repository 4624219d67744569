#!/usr/bin/env bash
# Builds this tree's bench_protocol over the protocol server of another
# commit, so that one run can measure the server as it was beside the server
# as it is, each against its own floor (the README's figures "at the issue's
# filing" are those of daafeca, the last commit before the dispatch work).
#
#   bench/protocol/bench-at-commit.sh COMMIT [DIR]
#
# DIR (default /tmp/zarn-bench-<commit>) gets a detached work tree of COMMIT
# with this tree's bench/protocol and bench/support files in it; the program
# is DIR/build/bench/bench_protocol. The commit's own sources are built as
# they were; only the benchmark is this tree's.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
commit=${1:?a commit}
dir=${2:-/tmp/zarn-bench-$commit}
if [ ! -d "$dir" ]; then
  git -C "$top" worktree add --detach "$dir" "$commit" >/dev/null
fi
mkdir -p "$dir/bench/protocol" "$dir/bench/support"
cp "$top"/bench/protocol/*.cpp "$top"/bench/protocol/*.h "$dir/bench/protocol/"
cp "$top"/bench/support/PrivateSandbox.h "$top"/bench/support/RatioReporter.h "$dir/bench/support/"
# Older trees did not give the benches their own directory as an include
# root, which the copied files need.
if ! grep -q 'target_include_directories(bench_' "$dir/bench/CMakeLists.txt"; then
  sed -i 's|^\( *\)target_link_libraries(bench_${subsystem} |\1target_include_directories(bench_${subsystem} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})\n&|' \
    "$dir/bench/CMakeLists.txt"
fi
# Older trees did not link the protocol bench with the boards, whose
# mounted device it reads.
if ! grep -q 'target_link_libraries(bench_protocol PRIVATE boards)' "$dir/bench/CMakeLists.txt"; then
  printf '%s\n' 'if(TARGET bench_protocol)' '  target_link_libraries(bench_protocol PRIVATE boards)' \
    'endif()' >> "$dir/bench/CMakeLists.txt"
fi
# The flags of tools/test's ordinary build, so that both are built alike.
cmake -S "$dir" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DZARN_WERROR=OFF >/dev/null
cmake --build "$dir/build" --target bench_protocol
echo "$dir/build/bench/bench_protocol"

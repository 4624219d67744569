# The ordinary build's settings, in one place for tools/test and tools/run:
# a build folder that both configure keeps its flags, so neither rebuilds
# what the other built. Line tables are all the debug information a failed
# test's report needs; they compile a little faster and link much smaller
# than full debug information.
ZARN_ORDINARY_BUILD=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

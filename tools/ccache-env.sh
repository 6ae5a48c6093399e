# Sourced by the build scripts: compile through ccache when it is there. The objects are kept in
# the user's home (~/.cache/ccache), and paths below the checkout count as relative, so a new
# clone on the same machine builds from the cache. Sets the array `launcher` for cmake.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi

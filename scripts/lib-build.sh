# Sourced by scripts/build, scripts/test, scripts/fuzz and scripts/test-win32
# from the checkout's root: configure_preset configures a CMake preset's
# build folder once, with ccache as the compiler launcher where it is
# installed. Its objects live in ~/.cache/ccache, kept between runs on one
# machine; paths under the checkout are hashed relative to it, so that
# clones in other folders (CI's fresh one) find the same entries.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  # The compiler's working folder is left out of the hash as well: the debug
  # information then names the folder of the build that filled the entry.
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  cmake_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
  cmake_launcher=()
fi

# configure_preset NAME: runs `cmake --preset NAME` when build/NAME has no
# build files yet, or when it was configured without the launcher that is
# now at hand.
configure_preset() {
  local cache="build/$1/CMakeCache.txt"
  if [ -f "build/$1/build.ninja" ]; then
    [ ${#cmake_launcher[@]} -eq 0 ] && return 0
    grep -q '^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=ccache$' "$cache" 2>/dev/null && return 0
  fi
  cmake --preset "$1" "${cmake_launcher[@]}" >/dev/null
}

# The CMake options of the two test builds, read by scripts/test.sh and scripts/run.sh. Every
# option is given, so a build folder never keeps one that another script set: build/ holds
# the normal build, build-sanitize/ the sanitizer build, and a second run rebuilds nothing.
# shellcheck disable=SC2034 # used by the scripts that source this file
normal_options=(-DFR_WERROR=ON -DFR_SANITIZE=OFF -DFR_FUZZ=OFF -DFR_BUILD_SHELL=ON
                -DCMAKE_BUILD_TYPE=RelWithDebInfo)
sanitize_options=(-DFR_WERROR=ON -DFR_SANITIZE=ON -DFR_FUZZ=OFF -DFR_BUILD_SHELL=ON
                  -DCMAKE_BUILD_TYPE=Debug)

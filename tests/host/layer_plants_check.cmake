# Runs the host's layer check (cmake/check-layers.cmake) on the tree of
# tests/fixtures/layers: it must fail, name every file whose first line says
# "// planted:", and name no other file.
# Run as: cmake -DVELBROOK_SOURCE_DIR=<checkout> -P layer_plants_check.cmake
cmake_minimum_required(VERSION 3.20)
set(fixture "${VELBROOK_SOURCE_DIR}/tests/fixtures/layers")
execute_process(COMMAND "${CMAKE_COMMAND}" -DVELBROOK_SOURCE_DIR=${fixture}
                        -P "${VELBROOK_SOURCE_DIR}/cmake/check-layers.cmake"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(output "${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the layer check passed the planted tree:\n${output}")
endif()

set(faults "")
file(GLOB_RECURSE sources "${fixture}/src/*")
foreach(source IN LISTS sources)
  file(RELATIVE_PATH shown "${fixture}" "${source}")
  file(STRINGS "${source}" first LIMIT_COUNT 1)
  string(FIND "${output}" "  ${shown}" at)
  if(first MATCHES "^// planted:" AND at EQUAL -1)
    string(APPEND faults "\n  the plant ${shown} passed")
  elseif(NOT first MATCHES "^// planted:" AND NOT at EQUAL -1)
    string(APPEND faults "\n  ${shown} is allowed but was refused")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "layer check on tests/fixtures/layers:${faults}\nits output:\n${output}")
endif()
message(STATUS "layer check: every plant of tests/fixtures/layers refused, nothing else")

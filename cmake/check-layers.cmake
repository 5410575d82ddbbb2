# The host's layer rules, checked on the #include lines of src/:
# - core includes no other layer;
# - the platform layer includes neither the framework nor the host;
# - the framework outside plugins/ reaches neither a platform backend
#   (platform/x11, platform/win32) nor a plug-in's folder;
# - in src/main only setup/, which registers the plug-ins, includes one;
# - a src/main feature folder includes only the folders before it in
#   kFeatureOrder, never one after it.
# Run as: cmake -DVELBROOK_SOURCE_DIR=<checkout> -P check-layers.cmake
if(NOT VELBROOK_SOURCE_DIR)
  message(FATAL_ERROR "layer check: pass -DVELBROOK_SOURCE_DIR=<checkout>")
endif()
set(src "${VELBROOK_SOURCE_DIR}/src")

# Each folder may use those before it.
set(kFeatureOrder files recognition delivery docking gif selection setup)
string(REPLACE ";" " < " shown_order "${kFeatureOrder}")

set(violations "")

function(report file include rule)
  file(RELATIVE_PATH shown "${VELBROOK_SOURCE_DIR}" "${file}")
  set(violations "${violations}\n  ${shown} includes \"${include}\": ${rule}" PARENT_SCOPE)
endfunction()

# The quoted includes of `file`, one per list entry.
function(quoted_includes file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(found "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" path "${line}")
    list(APPEND found "${path}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE core_files "${src}/core/*.cpp" "${src}/core/*.hpp")
foreach(file IN LISTS core_files)
  quoted_includes("${file}" includes)
  foreach(include IN LISTS includes)
    if(include MATCHES "^(framework|platform|main|auth_server)/")
      report("${file}" "${include}" "core uses no other layer")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE platform_files "${src}/platform/*.cpp" "${src}/platform/*.hpp")
foreach(file IN LISTS platform_files)
  quoted_includes("${file}" includes)
  foreach(include IN LISTS includes)
    if(include MATCHES "^(framework|main|auth_server)/")
      report("${file}" "${include}" "the platform layer does not use the framework or the host")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE framework_files "${src}/framework/*.cpp" "${src}/framework/*.hpp")
foreach(file IN LISTS framework_files)
  file(RELATIVE_PATH relative "${src}/framework" "${file}")
  if(relative MATCHES "^plugins/")
    continue()
  endif()
  quoted_includes("${file}" includes)
  foreach(include IN LISTS includes)
    if(include MATCHES "^platform/(x11|win32)/")
      report("${file}" "${include}" "the framework reaches a platform backend only through src/platform's interfaces")
    elseif(include MATCHES "^(framework/)?plugins/")
      report("${file}" "${include}" "the framework core does not depend on a plug-in")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE host_files "${src}/main/*.cpp" "${src}/main/*.hpp")
foreach(file IN LISTS host_files)
  file(RELATIVE_PATH relative "${src}/main" "${file}")
  set(folder "")
  if(relative MATCHES "^([^/]+)/")
    set(folder "${CMAKE_MATCH_1}")
    list(FIND kFeatureOrder "${folder}" rank)
    if(rank EQUAL -1)
      file(RELATIVE_PATH shown "${VELBROOK_SOURCE_DIR}" "${file}")
      set(violations "${violations}\n  ${shown}: the folder src/main/${folder} is missing from kFeatureOrder in cmake/check-layers.cmake")
      continue()
    endif()
  endif()
  quoted_includes("${file}" includes)
  foreach(include IN LISTS includes)
    if(include MATCHES "^framework/plugins/" AND NOT folder STREQUAL "setup")
      report("${file}" "${include}" "only setup/ registers plug-ins; shared pieces live in src/framework outside plugins/")
    endif()
    if(folder AND include MATCHES "^([^/]+)/")
      list(FIND kFeatureOrder "${CMAKE_MATCH_1}" used)
      if(used GREATER rank)
        report("${file}" "${include}" "${folder}/ comes before ${CMAKE_MATCH_1}/ in the feature order (${shown_order}), so it may not use it")
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "layer check failed:${violations}")
endif()
message(STATUS "layer check: no include crosses a layer")

# The host's layer rules, checked on every #include line of src/, quoted or
# angled, each resolved to the file it names the way the compiler finds it
# (beside the including file, then the include roots):
# - core includes no other layer;
# - the platform layer includes neither the framework nor the host;
# - the framework reaches neither the host nor the sign-in server, and outside
#   plugins/ neither a platform backend (platform/x11, platform/win32) nor a
#   plug-in's folder;
# - system window headers (<X11/…>, <xcb/…>, <windows.h>) only in src/platform;
# - in src/main only setup/, which registers the plug-ins, includes one;
# - src/main is ranked: its root files first (the command table, arguments,
#   dispatcher and what every feature shares), then the feature folders in
#   kFeatureOrder, then the root files in kMainTop that gather every feature;
#   a file includes only files of its own rank or an earlier one.
# Run as: cmake -DVELBROOK_SOURCE_DIR=<checkout> -P check-layers.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT VELBROOK_SOURCE_DIR)
  message(FATAL_ERROR "layer check: pass -DVELBROOK_SOURCE_DIR=<checkout>")
endif()
set(src "${VELBROOK_SOURCE_DIR}/src")

# Each folder may use those before it.
set(kFeatureOrder files recognition delivery docking gif selection setup)
# The root files of src/main that come after every feature folder.
set(kMainTop commands.cpp main.cpp)
set(kMainRanks root ${kFeatureOrder} top)
string(REPLACE ";" " < " shown_order "${kMainRanks}")

set(violations "")

function(report file include rule)
  file(RELATIVE_PATH shown "${VELBROOK_SOURCE_DIR}" "${file}")
  set(violations "${violations}\n  ${shown} includes ${include}: ${rule}" PARENT_SCOPE)
endfunction()

# The include lines of `file`: `shown` gets each as written ("x.hpp" or
# <x.hpp>), `resolved` the same entry's path below src/ ("framework/app.hpp"),
# or "-" where it names no file of src/ (a system or library header).
function(includes_of file shown resolved)
  get_filename_component(dir "${file}" DIRECTORY)
  file(RELATIVE_PATH relative "${src}" "${file}")
  set(roots "${src}")
  if(relative MATCHES "^(framework|main)/")
    list(APPEND roots "${src}/framework")
  endif()
  if(relative MATCHES "^main/")
    list(APPEND roots "${src}/main")
  endif()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(all_shown "")
  set(all_resolved "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*(<([^>]*)>|\"([^\"]*)\")")
      continue()
    endif()
    set(written "${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_3)
      set(path "${CMAKE_MATCH_3}")
      set(search "${dir}" ${roots})
    else()
      set(path "${CMAKE_MATCH_2}")
      set(search ${roots})
    endif()
    set(found "-")
    foreach(root IN LISTS search)
      if(EXISTS "${root}/${path}" AND NOT IS_DIRECTORY "${root}/${path}")
        get_filename_component(absolute "${root}/${path}" ABSOLUTE)
        file(RELATIVE_PATH found "${src}" "${absolute}")
        break()
      endif()
    endforeach()
    list(APPEND all_shown "${written}")
    list(APPEND all_resolved "${found}")
  endforeach()
  set(${shown} "${all_shown}" PARENT_SCOPE)
  set(${resolved} "${all_resolved}" PARENT_SCOPE)
endfunction()

# The rank in kMainRanks of a file below src/main (`relative` to src/main),
# or -1 for a folder that kMainRanks does not list.
function(main_rank relative out)
  if(relative MATCHES "^([^/]+)/")
    list(FIND kMainRanks "${CMAKE_MATCH_1}" rank)
  elseif(relative IN_LIST kMainTop)
    list(FIND kMainRanks top rank)
  else()
    set(rank 0)
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE all_files "${src}/*.cpp" "${src}/*.hpp" "${src}/*.h" "${src}/*.c")
foreach(file IN LISTS all_files)
  file(RELATIVE_PATH relative "${src}" "${file}")
  includes_of("${file}" written_list resolved_list)
  if(relative MATCHES "^main/(.*)$")
    set(in_main "${CMAKE_MATCH_1}")
    main_rank("${in_main}" rank)
    if(rank EQUAL -1)
      string(REGEX REPLACE "/.*" "" folder "${in_main}")
      file(RELATIVE_PATH shown "${VELBROOK_SOURCE_DIR}" "${file}")
      set(violations "${violations}\n  ${shown}: the folder src/main/${folder} is missing from kFeatureOrder in cmake/check-layers.cmake")
      continue()
    endif()
    list(GET kMainRanks ${rank} rank_name)
  endif()

  list(LENGTH written_list count)
  foreach(i RANGE ${count})
    if(i EQUAL count)
      break()
    endif()
    list(GET written_list ${i} include)
    list(GET resolved_list ${i} target)

    if(NOT relative MATCHES "^platform/")
      string(TOLOWER "${include}" lowered)
      if(lowered MATCHES "^[<\"](x11|xcb)/" OR lowered MATCHES "^[<\"]windows\\.h[>\"]$")
        report("${file}" "${include}" "system window headers belong to src/platform's backends")
      endif()
    endif()
    if(target STREQUAL "-")
      continue()
    endif()

    if(relative MATCHES "^core/" AND NOT target MATCHES "^core/")
      report("${file}" "${include}" "core uses no other layer")
    elseif(relative MATCHES "^platform/" AND NOT target MATCHES "^(core|platform)/")
      report("${file}" "${include}" "the platform layer does not use the framework or the host")
    elseif(relative MATCHES "^framework/")
      if(target MATCHES "^(main|auth_server)/")
        report("${file}" "${include}" "the framework does not use the host or the sign-in server")
      elseif(NOT relative MATCHES "^framework/plugins/")
        if(target MATCHES "^platform/(x11|win32)/")
          report("${file}" "${include}" "the framework reaches a platform backend only through src/platform's interfaces")
        elseif(target MATCHES "^framework/plugins/")
          report("${file}" "${include}" "the framework core does not depend on a plug-in")
        endif()
      endif()
    elseif(relative MATCHES "^main/")
      if(target MATCHES "^framework/plugins/" AND NOT in_main MATCHES "^setup/")
        report("${file}" "${include}" "only setup/ registers plug-ins; shared pieces live in src/framework outside plugins/")
      endif()
      if(target MATCHES "^main/(.*)$")
        main_rank("${CMAKE_MATCH_1}" used)
        if(used GREATER rank)
          list(GET kMainRanks ${used} used_name)
          report("${file}" "${include}"
                 "${rank_name} comes before ${used_name} in the order of src/main (${shown_order}), so it may not use it")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "layer check failed:${violations}")
endif()
message(STATUS "layer check: no include crosses a layer")

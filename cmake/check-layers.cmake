# The host's layer rules, checked on every #include line of src/, quoted or
# angled, each resolved to the file it names the way the compiler finds it
# (beside the including file, then the include roots). A rule lists what each
# part may use and refuses the rest, a new folder included:
# - every file of src/ belongs to a part of kParts (core, the platform
#   interfaces, each platform backend, the framework, net/, the plug-ins, the
#   sign-in server, the host); a file in a folder that no part names fails;
# - a file of src/ is included by its path from src/, quoted
#   ("platform/platform.hpp"), never beside the including file or from another
#   include root;
# - a part includes files of the parts its kMayUse_<part> lists, nothing else;
# - every file below src/ is read, whatever its name ends with (an .inl or
#   .ipp carries includes as well as a .cpp);
# - a header of no file of src/ is a system or library header: src/platform
#   may include any; the other parts a folder-qualified one (<sys/inotify.h>)
#   only from a library folder of kLibraryFolders or when kLibraryHeaders
#   lists it, and one named without a folder that ends in .h (<windows.h>,
#   <unistd.h>) only when kLibraryHeaders lists it; <X11/…> and <xcb/…> only
#   src/platform;
# - in src/main only setup/, which registers the plug-ins, includes one;
# - src/main is ranked: its root files first (the command table, arguments,
#   dispatcher and what every feature shares), then the feature folders in
#   kFeatureOrder, then the root files in kMainTop that gather every feature;
#   a file includes only files of its own rank or an earlier one.
# Run as: cmake -DVELBROOK_SOURCE_DIR=<checkout> -P check-layers.cmake
# (tests/fixtures/layers holds a tree of planted violations that must fail.)
cmake_minimum_required(VERSION 3.20)
if(NOT VELBROOK_SOURCE_DIR)
  message(FATAL_ERROR "layer check: pass -DVELBROOK_SOURCE_DIR=<checkout>")
endif()
set(src "${VELBROOK_SOURCE_DIR}/src")

set(kParts core platform platform/x11 platform/win32 platform/fake framework framework/net framework/plugins
           auth_server main)
set(kMayUse_core core)
set(kMayUse_platform core platform)
set(kMayUse_platform/x11 core platform platform/x11)
set(kMayUse_platform/win32 core platform platform/win32)
set(kMayUse_platform/fake core platform platform/fake)
set(kMayUse_framework core platform framework framework/net)
set(kMayUse_framework/net core platform framework framework/net)
set(kMayUse_framework/plugins core platform framework framework/net framework/plugins)
set(kMayUse_auth_server core platform framework framework/net auth_server)
# framework/plugins only from setup/ (below).
set(kMayUse_main core platform framework framework/net framework/plugins auth_server main)

# The C and library headers outside src/platform (the rest of a system's
# headers, <windows.h>, <shellapi.h>, <sys/inotify.h> and the like, belong to
# its backends).
set(kLibraryHeaders dlfcn.h fcntl.h malloc.h poll.h signal.h sodium.h sys/socket.h unistd.h xlsxwriter.h)
# The folders of the libraries the host builds on (<nlohmann/json.hpp>).
set(kLibraryFolders boost brotli curl nlohmann qt6keychain spdlog)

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

# The part of kParts that `relative` (a path below src/) belongs to, or "-".
function(part_of relative out)
  set(part "-")
  if(relative MATCHES "^(platform|framework)/([^/]+)/")
    set(candidate "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
    if(candidate IN_LIST kParts)
      set(part "${candidate}")
    endif()
  elseif(relative MATCHES "^main/")
    set(part main)
  elseif(relative MATCHES "^([^/]+)/[^/]+$")
    if(CMAKE_MATCH_1 IN_LIST kParts)
      set(part "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${part}" PARENT_SCOPE)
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

file(GLOB_RECURSE all_files "${src}/*")
foreach(file IN LISTS all_files)
  file(RELATIVE_PATH relative "${src}" "${file}")
  file(RELATIVE_PATH shown "${VELBROOK_SOURCE_DIR}" "${file}")
  part_of("${relative}" part)
  if(part STREQUAL "-")
    get_filename_component(folder "src/${relative}" DIRECTORY)
    set(violations "${violations}\n  ${shown}: ${folder} is no part of the layer rules (kParts in cmake/check-layers.cmake)")
    continue()
  endif()
  if(part STREQUAL "main")
    string(REGEX REPLACE "^main/" "" in_main "${relative}")
    main_rank("${in_main}" rank)
    if(rank EQUAL -1)
      string(REGEX REPLACE "/.*" "" folder "${in_main}")
      set(violations "${violations}\n  ${shown}: the folder src/main/${folder} is missing from kFeatureOrder in cmake/check-layers.cmake")
      continue()
    endif()
    list(GET kMainRanks ${rank} rank_name)
  endif()

  includes_of("${file}" written_list resolved_list)
  list(LENGTH written_list count)
  foreach(i RANGE ${count})
    if(i EQUAL count)
      break()
    endif()
    list(GET written_list ${i} include)
    list(GET resolved_list ${i} target)

    if(target STREQUAL "-")
      if(part MATCHES "^platform")
        continue()
      endif()
      string(TOLOWER "${include}" lowered)
      string(REGEX REPLACE "^[<\"](.*)[>\"]$" "\\1" named "${include}")
      if(lowered MATCHES "^[<\"](x11|xcb)/")
        report("${file}" "${include}" "system window headers belong to src/platform's backends")
      elseif(named MATCHES "^([^/]+)/" AND NOT CMAKE_MATCH_1 IN_LIST kLibraryFolders
             AND NOT named IN_LIST kLibraryHeaders)
        report("${file}" "${include}"
               "a system header of a folder outside kLibraryFolders and kLibraryHeaders (cmake/check-layers.cmake) belongs to src/platform's backends")
      elseif(named MATCHES "^[^/]+\\.h$" AND NOT named IN_LIST kLibraryHeaders)
        report("${file}" "${include}"
               "a system header outside kLibraryHeaders (cmake/check-layers.cmake) belongs to src/platform's backends")
      endif()
      continue()
    endif()

    # One style for the host's own headers: quoted, by their path from src/.
    if(NOT include STREQUAL "\"${target}\"")
      report("${file}" "${include}" "write the host's own headers by their path from src/: \"${target}\"")
      continue()
    endif()
    part_of("${target}" used)
    if(NOT used IN_LIST kMayUse_${part})
      string(REPLACE ";" ", " allowed "${kMayUse_${part}}")
      report("${file}" "${include}" "${part} may use ${allowed}, not ${target}")
    elseif(part STREQUAL "main")
      if(used STREQUAL "framework/plugins" AND NOT in_main MATCHES "^setup/")
        report("${file}" "${include}" "only setup/ registers plug-ins; shared pieces live in src/framework outside plugins/")
      endif()
      if(target MATCHES "^main/(.*)$")
        main_rank("${CMAKE_MATCH_1}" used_rank)
        if(used_rank GREATER rank)
          list(GET kMainRanks ${used_rank} used_name)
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
message(STATUS "layer check: every include is one its part may use")

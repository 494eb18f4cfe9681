# Run with -P: the compiler, given the include directories a layer's target compiles with, finds
# the headers of the layers it may include and no header of a layer above. ROOTS holds
# "target=dir|dir|..." entries separated by "#".
cmake_minimum_required(VERSION 3.25)

# target | header | "found" or "refused"
set(cases
  "tarvelo_base|base/expected.hpp|found"
  "tarvelo_base|platform/http.hpp|refused"
  "tarvelo_base|install/installer.hpp|refused"
  "tarvelo_base|lib/dispatch/dispatcher.hpp|refused"
  "tarvelo_platform|platform/http.hpp|found"
  "tarvelo_platform|base/unique_fd.hpp|found"
  "tarvelo_platform|platform/gtk/gobject_ptr.hpp|refused"
  "tarvelo_platform|browser/browser_open.hpp|refused"
  "tarvelo_platform_gtk|platform/gtk/gobject_ptr.hpp|found"
  "tarvelo_platform_gtk|platform/desktop.hpp|found"
  "tarvelo_platform_gtk|browser/browser_open.hpp|refused"
  "tarvelo_platform_gtk|lib/dispatch/guards.hpp|refused"
  "tarvelo_install|install/installer.hpp|found"
  "tarvelo_install|base/json_cursor.hpp|found"
  "tarvelo_install|platform/desktop.hpp|refused"
  "tarvelo_install|update/minisign.hpp|refused"
  "tarvelo_update|update/minisign.hpp|found"
  "tarvelo_update|install/sha256.hpp|refused"
  "tarvelo_browser|browser/browser_open.hpp|found"
  "tarvelo_browser|platform/browser_views.hpp|found"
  "tarvelo_browser|install/sha256.hpp|refused"
  "tarvelo_browser|lib/commands/command_groups.hpp|refused"
  "tarvelo_app|lib/dispatch/dispatcher.hpp|found"
  "tarvelo_app|browser/browser_open.hpp|found"
  "tarvelo_app|app_config.hpp|found"
  "tarvelo_app|platform/gtk/gtk_desktop.hpp|refused")

string(REPLACE "#" ";" root_entries "${ROOTS}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(wrong)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 target)
  list(GET parts 1 header)
  list(GET parts 2 verdict)
  # A refusal of a header that does not exist would prove nothing.
  if(NOT EXISTS "${SOURCE_DIR}/src/${header}" AND NOT EXISTS "${SOURCE_DIR}/config/${header}")
    message(FATAL_ERROR "the case names ${header}, which is no header of the tree")
  endif()
  set(flags)
  foreach(root_entry IN LISTS root_entries)
    if(root_entry MATCHES "^${target}=(.*)$")
      string(REPLACE "|" ";" dirs "${CMAKE_MATCH_1}")
      foreach(dir IN LISTS dirs)
        list(APPEND flags "-I${dir}")
      endforeach()
    endif()
  endforeach()
  if(NOT flags)
    message(FATAL_ERROR "no include directories given for ${target}")
  endif()
  set(probe "${WORK_DIR}/probe.cpp")
  file(WRITE "${probe}" "#if !__has_include(\"${header}\")\n#error not found\n#endif\n")
  execute_process(COMMAND "${COMPILER}" -E ${flags} "${probe}" -o /dev/null
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(seen found)
  else()
    set(seen refused)
  endif()
  if(NOT seen STREQUAL verdict)
    list(APPEND wrong "${target}: ${header} ${seen}, should be ${verdict}")
  endif()
endforeach()
if(wrong)
  list(JOIN wrong "\n  " shown)
  message(FATAL_ERROR "the layers' include directories disagree with their order:\n  ${shown}")
endif()

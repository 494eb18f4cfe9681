# Run with -P: no file of the host includes a layer above its own. A planted tree first shows that
# each kind of wrong include is caught and the allowed ones are not.
cmake_minimum_required(VERSION 3.25)
include("${SOURCE_DIR}/cmake/include-layers.cmake")

set(root "${WORK_DIR}/planted")
file(REMOVE_RECURSE "${root}")
# file | include line | "wrong" or "right"
set(cases
  "src/base/a.cpp|#include \"platform/http.hpp\"|wrong"
  "src/base/b.cpp|#include <lib/json.hpp>|wrong"
  "src/base/c.cpp|#include \"app_config.hpp\"|wrong"
  "src/base/d.cpp|#include \"base/expected.hpp\"|right"
  "src/base/e.cpp|#include <nlohmann/json.hpp>|right"
  "src/platform/a.cpp|#include \"platform/gtk/gobject_ptr.hpp\"|wrong"
  "src/platform/b.cpp|  #  include \"lib/dispatch/guards.hpp\" // spaced|wrong"
  "src/platform/c.cpp|#include \"install/installer.hpp\"|wrong"
  "src/platform/d.cpp|#include \"base/unique_fd.hpp\"|right"
  "src/platform/gtk/a.cpp|#include \"app_config.hpp\"|wrong"
  "src/platform/gtk/b.cpp|#include \"browser/browser_open.hpp\"|wrong"
  "src/platform/gtk/c.cpp|#include \"platform/desktop.hpp\"|right"
  "src/install/a.hpp|#include \"platform/desktop.hpp\"|wrong"
  "src/install/b.cpp|#include \"browser/url_parser.hpp\"|wrong"
  "src/install/d.cpp|#include \"lib/dispatch/dispatcher.hpp\"|wrong"
  "src/install/c.cpp|#include \"base/hex.hpp\"|right"
  "src/browser/a.cpp|#include \"lib/commands/command_groups.hpp\"|wrong"
  "src/browser/b.cpp|#include \"install/sha256.hpp\"|wrong"
  "src/browser/c.cpp|#include \"platform/browser_views.hpp\"|right"
  "src/lib/a.cpp|#include \"platform/gtk/gtk_desktop.hpp\"|wrong"
  "src/lib/games/d.cpp|#include \"platform/gtk/gtk_desktop.hpp\"|wrong"
  "src/lib/b.cpp|#include \"browser/browser_open.hpp\"|right"
  "src/lib/c.cpp|#include \"security.hpp\"|right"
  "config/a.cpp|#include \"platform/gtk/js_strings.hpp\"|wrong"
  "config/b.hpp|#include \"platform/desktop.hpp\"|right"
  "src/main.cpp|#include \"platform/gtk/gtk_desktop.hpp\"|right")
set(expected)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 verdict)
  file(WRITE "${root}/${file}" "// planted\n${line}\n")
  if(verdict STREQUAL "wrong")
    string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
    list(APPEND expected "${file}: ${header}")
  endif()
endforeach()
tarvelo_include_violations("${root}" planted)
list(SORT planted)
list(SORT expected)
if(NOT planted STREQUAL expected)
  list(JOIN planted "\n  " planted_shown)
  list(JOIN expected "\n  " expected_shown)
  message(FATAL_ERROR "the check of a planted tree found\n  ${planted_shown}\nwhere it should find\n  ${expected_shown}")
endif()

tarvelo_include_violations("${SOURCE_DIR}" found)
if(found)
  list(JOIN found "\n  " shown)
  message(FATAL_ERROR "includes of a layer above the file's own:\n  ${shown}")
endif()

#!/bin/sh
# Started by WebKitWebDriver in place of a browser: runs the program and keeps its exit status,
# which the driver does not report.
"$TARVELO_BINARY"
echo $? > "$TARVELO_EXIT_FILE"

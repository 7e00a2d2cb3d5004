# Builds an SQLite database from an SQL text:
#   cmake -DSQLITE3=<sqlite3 program> -DSOURCE=<file.sql> -DOUTPUT=<file.db> -P MakeDatabase.cmake
# The database is written beside the output and renamed into place, so a failed build never
# leaves a half-filled database behind.
set(temporary "${OUTPUT}.tmp")
file(REMOVE "${temporary}")
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${SQLITE3}" -bail "${temporary}"
                INPUT_FILE "${SOURCE}"
                RESULT_VARIABLE result
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR errors)
  file(REMOVE "${temporary}")
  message(FATAL_ERROR "Building ${OUTPUT} from ${SOURCE} failed: ${errors}")
endif()
file(RENAME "${temporary}" "${OUTPUT}")

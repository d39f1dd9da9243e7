# Runs one Qt Test program (PROGRAM) with fresh XDG folders below SCRATCH, removed afterwards.
# Fails when the program fails.
string(RANDOM LENGTH 8 tag)
set(base "${SCRATCH}/${tag}")
file(MAKE_DIRECTORY "${base}/config" "${base}/runtime")
# Qt refuses a runtime folder that others can read.
file(CHMOD "${base}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{XDG_CONFIG_HOME} "${base}/config")
set(ENV{XDG_RUNTIME_DIR} "${base}/runtime")
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE result)
file(REMOVE_RECURSE "${base}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${result}")
endif()

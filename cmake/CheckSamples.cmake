# cmake -DSAMPLES_DIR=folder -P CheckSamples.cmake: fails when the sample OMF files are missing and
# the environment says CI=true; elsewhere a missing folder only marks this check skipped.
file(GLOB samples "${SAMPLES_DIR}/*.omf")
list(LENGTH samples count)
if(count GREATER 0)
  message(STATUS "${count} sample OMF files in ${SAMPLES_DIR}")
elseif("$ENV{CI}" STREQUAL "true")
  message(FATAL_ERROR "CI=true but ${SAMPLES_DIR} holds no sample OMF file: the tests that read them would skip")
else()
  message("no sample OMF files in ${SAMPLES_DIR}: the tests that read them skip")
endif()

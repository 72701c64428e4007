# The picture libraries under the fuzz targets: the exe's libraries built natively by
# scripts/fuzz-codecs into build/codecs/fuzz (instrumented for the fuzzer and the sanitizers) or
# build/codecs/coverage (for `make fuzz-coverage`); once, later runs find them there. Sets the same
# variables as cmake/windows-codecs.cmake, with Debian's zlib.
if(ZEL_FUZZ_COVERAGE)
  set(ZEL_FUZZ_CODECS coverage)
else()
  set(ZEL_FUZZ_CODECS fuzz)
endif()
set(ZEL_CODECS_DIR ${PROJECT_SOURCE_DIR}/build/codecs/${ZEL_FUZZ_CODECS})
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz-codecs ${ZEL_FUZZ_CODECS} RESULT_VARIABLE ZEL_CODECS_RESULT)
if(NOT ZEL_CODECS_RESULT EQUAL 0)
  message(FATAL_ERROR "scripts/fuzz-codecs ${ZEL_FUZZ_CODECS} failed (scripts/setup fuzz installs what it needs)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/built-codecs.cmake)
find_library(ZLIB_LIBRARY z REQUIRED)
foreach(f ${TURBOJPEG_LIBRARY} ${GIF_LIBRARY} ${SPNG_LIBRARY} ${WEBP_LIBRARY} ${WEBPDEMUX_LIBRARY} ${LCMS2_LIBRARY}
          ${AVIF_INCLUDE_DIR}/avif/avif.h ${AVIF_LIBRARY} ${DAV1D_LIBRARY}
          ${JXL_INCLUDE_DIR}/jxl/decode.h ${JXL_INCLUDE_DIR}/jxl/jxl_export.h ${JXL_LIBRARY} ${HWY_LIBRARY}
          ${BROTLIDEC_LIBRARY} ${BROTLICOMMON_LIBRARY})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: run scripts/fuzz-codecs ${ZEL_FUZZ_CODECS}")
  endif()
endforeach()

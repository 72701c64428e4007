# The picture libraries of the Windows program: libjpeg-turbo, giflib, libspng, libwebp, lcms2, libavif and dav1d built from Debian's source
# packages by scripts/windows-codecs into build/codecs/<arch> (once; later runs find them there).
# Sets TURBOJPEG_INCLUDE_DIR, TURBOJPEG_LIBRARY (which holds libjpeg's decoder too, whose headers
# JPEG_INCLUDE_DIR names; JPEG_LIBRARY is empty), GIF_INCLUDE_DIR, GIF_LIBRARY, the others of
# cmake/built-codecs.cmake (among them AVIF_INCLUDE_DIR, AVIF_LIBRARY and DAV1D_LIBRARY, the AV1
# decoder under libavif, linked after it) and
# ZEL_CODEC_LICENCES (the libraries' own licence files, which the notices beside the exe are checked against).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ZEL_CODEC_ARCH x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  set(ZEL_CODEC_ARCH i686)
else()
  message(FATAL_ERROR "no picture libraries for Windows on ${CMAKE_SYSTEM_PROCESSOR}")
endif()

set(ZEL_CODECS_DIR ${PROJECT_SOURCE_DIR}/build/codecs/${ZEL_CODEC_ARCH} CACHE PATH
    "Static picture libraries for this architecture (made by scripts/windows-codecs)")
if(ZEL_CODECS_DIR STREQUAL "${PROJECT_SOURCE_DIR}/build/codecs/${ZEL_CODEC_ARCH}")
  # The script does nothing when the libraries of the wanted versions are already there.
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-codecs ${ZEL_CODEC_ARCH}
                  RESULT_VARIABLE ZEL_CODECS_RESULT)
  if(NOT ZEL_CODECS_RESULT EQUAL 0)
    message(FATAL_ERROR "scripts/windows-codecs ${ZEL_CODEC_ARCH} failed (scripts/setup windows installs what it needs)")
  endif()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/built-codecs.cmake)
# zlib, under libspng: Debian's build for MinGW-w64 (libz-mingw-w64-dev), static.
set(ZLIB_LIBRARY ${CMAKE_FIND_ROOT_PATH}/lib/libz.a)
set(ZEL_CODEC_LICENCES ${ZEL_CODECS_DIR}/licences)
foreach(f ${TURBOJPEG_INCLUDE_DIR}/turbojpeg.h ${JPEG_INCLUDE_DIR}/jpeglib.h ${GIF_INCLUDE_DIR}/gif_lib.h ${TURBOJPEG_LIBRARY} ${GIF_LIBRARY}
          ${SPNG_LIBRARY} ${WEBP_LIBRARY} ${WEBPDEMUX_LIBRARY} ${LCMS2_LIBRARY} ${ZLIB_LIBRARY}
          ${AVIF_INCLUDE_DIR}/avif/avif.h ${AVIF_LIBRARY} ${DAV1D_LIBRARY})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: run scripts/windows-codecs ${ZEL_CODEC_ARCH}")
  endif()
endforeach()
# The JPEG XL decoder: JXL_INCLUDE_DIR, JXL_LIBRARY, HWY_LIBRARY, BROTLIDEC_LIBRARY, BROTLICOMMON_LIBRARY
# and JXL_COMPILE_DEFINITIONS (cmake/built-codecs.cmake).
foreach(f ${JXL_INCLUDE_DIR}/jxl/decode.h ${JXL_INCLUDE_DIR}/jxl/jxl_export.h ${JXL_LIBRARY} ${HWY_LIBRARY}
          ${BROTLIDEC_LIBRARY} ${BROTLICOMMON_LIBRARY})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: run scripts/windows-codecs ${ZEL_CODEC_ARCH}")
  endif()
endforeach()

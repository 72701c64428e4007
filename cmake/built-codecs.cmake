# The picture libraries as this project's scripts build them (scripts/windows-codecs,
# scripts/fuzz-codecs) into ZEL_CODECS_DIR: the headers in include/, the static libraries in lib/. The
# static TurboJPEG library holds libjpeg's decoder too, whose headers JPEG_INCLUDE_DIR names. libavif
# decodes through dav1d, whose static library DAV1D_LIBRARY is linked after AVIF_LIBRARY.
set(TURBOJPEG_INCLUDE_DIR ${ZEL_CODECS_DIR}/include)
set(JPEG_INCLUDE_DIR ${ZEL_CODECS_DIR}/include)
set(JPEG_LIBRARY "")
set(GIF_INCLUDE_DIR ${ZEL_CODECS_DIR}/include)
set(TURBOJPEG_LIBRARY ${ZEL_CODECS_DIR}/lib/libturbojpeg.a)
set(GIF_LIBRARY ${ZEL_CODECS_DIR}/lib/libgif.a)
set(SPNG_INCLUDE_DIR ${ZEL_CODECS_DIR}/include)
set(SPNG_LIBRARY ${ZEL_CODECS_DIR}/lib/libspng.a)
set(WEBP_INCLUDE_DIR ${ZEL_CODECS_DIR}/include)
set(WEBP_LIBRARY ${ZEL_CODECS_DIR}/lib/libwebpdecoder.a)
set(WEBPDEMUX_LIBRARY ${ZEL_CODECS_DIR}/lib/libwebpdemux.a)
set(LCMS2_INCLUDE_DIR ${ZEL_CODECS_DIR}/include)
set(LCMS2_LIBRARY ${ZEL_CODECS_DIR}/lib/liblcms2.a)
set(AVIF_INCLUDE_DIR ${ZEL_CODECS_DIR}/include)
set(AVIF_LIBRARY ${ZEL_CODECS_DIR}/lib/libavif.a)
set(DAV1D_LIBRARY ${ZEL_CODECS_DIR}/lib/libdav1d.a)
# JPEG XL: libjxl's decoder, and under it Highway and Brotli's decoder, linked in this order. A user
# of the static library defines JXL_STATIC_DEFINE (JXL_COMPILE_DEFINITIONS), as the library itself
# was built: its API is then no DLL's.
set(JXL_INCLUDE_DIR ${ZEL_CODECS_DIR}/include)
set(JXL_LIBRARY ${ZEL_CODECS_DIR}/lib/libjxl_dec.a)
set(HWY_LIBRARY ${ZEL_CODECS_DIR}/lib/libhwy.a)
set(BROTLIDEC_LIBRARY ${ZEL_CODECS_DIR}/lib/libbrotlidec.a)
set(BROTLICOMMON_LIBRARY ${ZEL_CODECS_DIR}/lib/libbrotlicommon.a)
set(JXL_COMPILE_DEFINITIONS JXL_STATIC_DEFINE)

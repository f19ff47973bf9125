# The MQTT client library for the Windows build: libmosquitto with TLS,
# static, over a static OpenSSL, as scripts/build-mqtt-windows.sh installs
# them into one folder (KOLVANE_MQTT_PREFIX, the line that script prints).
# Gives the target kolvane_mosquitto; a program linking it needs no DLL
# beyond Windows' own.
set(KOLVANE_MQTT_PREFIX "" CACHE PATH
    "Folder with include/ and lib/ of libmosquitto and OpenSSL for mingw-w64 (scripts/build-mqtt-windows.sh)")
if(NOT KOLVANE_MQTT_PREFIX)
  message(FATAL_ERROR "KOLVANE_MQTT_PREFIX is not set: run scripts/build-mqtt-windows.sh and pass the folder it prints")
endif()

# Full paths, not find_library: the toolchain's find roots hold only the
# mingw sysroot and wxMSW, and these three must be exactly the ones built
# together.
set(_kolvane_mqtt_libs
    ${KOLVANE_MQTT_PREFIX}/lib/libmosquitto_static.a
    ${KOLVANE_MQTT_PREFIX}/lib/libssl.a
    ${KOLVANE_MQTT_PREFIX}/lib/libcrypto.a)
foreach(_file ${KOLVANE_MQTT_PREFIX}/include/mosquitto.h ${_kolvane_mqtt_libs})
  if(NOT EXISTS ${_file})
    message(FATAL_ERROR "KOLVANE_MQTT_PREFIX=${KOLVANE_MQTT_PREFIX} lacks ${_file}")
  endif()
endforeach()

add_library(kolvane_mosquitto INTERFACE)
# A system include: third-party headers stay outside our warnings.
target_include_directories(kolvane_mosquitto SYSTEM INTERFACE ${KOLVANE_MQTT_PREFIX}/include)
# mosquitto.h marks its functions dllimport where WIN32 is defined (mingw
# defines it for C and GNU C++, not for strict -std=c++17) unless told the
# library is static; the static library holds no __imp_ symbols.
target_compile_definitions(kolvane_mosquitto INTERFACE LIBMOSQUITTO_STATIC)
# In link order: libmosquitto calls OpenSSL and Winsock; libssl calls
# libcrypto; libcrypto calls Winsock too (its socket BIOs), advapi32 (its
# random seed from CryptGenRandom, the event log) and user32 (whether a
# console or a service shows its messages). mingw's gcc adds the last two
# by default; they are named so the line holds without its defaults.
target_link_libraries(kolvane_mosquitto INTERFACE
    ${_kolvane_mqtt_libs} ws2_32 advapi32 user32)
unset(_kolvane_mqtt_libs)

# The layers of src/, lowest first: each may use the layers named after the
# colon and nothing else. The build links each layer's library to exactly
# these (src/CMakeLists.txt), and cmake/CheckLayers.cmake fails on an include
# outside them, so the table is said once. A new layer is one line here.
#
#   platform    clock, settings, messages, language, signals  (QtCore)
#   protocol    hex text, CRC, register map, codecs, reply rules
#   serial      serial port object, serial library layer
#   link        one request and its reply over any line: engine, framer, timing, transports, turns
#   module      what a TQ7420 is: named parameters, session, dumps, restore plans, CSV rows
#   autodetect  the auto-detect engine
#   sim         the module simulator
#   ctl         tq7420ctl's commands
#   gateway     the service that polls every module: configuration, metrics, MQTT
#   console     the main window, its panels and its line arbiter
#   trend       the temperature trend window and its polling
#   startup     entry routine and splash
#   commands    what the window's menus do: configuration files, trend, auto-detect,
#               and the window's line as a transport they share
#   app         main, the frame and its menus, the desktop platform, the command line
set(TQ_LAYERS
  "platform:"
  "protocol:"
  "serial:protocol,platform"
  "link:serial,protocol,platform"
  "module:link,serial,protocol,platform"
  "autodetect:serial,protocol,platform"
  "sim:protocol,platform"
  "ctl:module,link,serial,protocol,platform"
  "gateway:module,link,serial,protocol,platform"
  "console:serial,protocol,platform"
  "trend:module,link,serial,protocol,platform"
  "startup:console,platform"
  "commands:trend,console,autodetect,module,link,serial,protocol,platform"
  "app:commands,startup,console,trend,autodetect,sim,module,link,serial,protocol,platform"
)

# Reads lines of the form "layer:used,used" into <prefix>_NAMES (the layers
# in order) and <prefix>_USES_<layer> (what each uses).
macro(tq_parse_layer_lines prefix)
  set(${prefix}_NAMES "")
  foreach(tq_edge IN ITEMS ${ARGN})
    string(REPLACE ":" ";" tq_parts "${tq_edge}")
    list(GET tq_parts 0 tq_layer)
    set(tq_uses "")
    list(LENGTH tq_parts tq_n)
    if(tq_n GREATER 1)
      list(GET tq_parts 1 tq_uses)
      string(REPLACE "," ";" tq_uses "${tq_uses}")
    endif()
    list(APPEND ${prefix}_NAMES ${tq_layer})
    set(${prefix}_USES_${tq_layer} ${tq_uses})
  endforeach()
endmacro()

# The table above, as <prefix>_NAMES and <prefix>_USES_<layer>.
macro(tq_read_layers prefix)
  tq_parse_layer_lines(${prefix} ${TQ_LAYERS})
endmacro()

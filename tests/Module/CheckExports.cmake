# Fails unless the module's dynamic symbol table defines exactly GetAPIFactory
# and the module names no engine library among the libraries it needs.
# Arguments: -DNM=<nm> -DREADELF=<readelf> -DMODULE=<path of skorne.so>

execute_process(COMMAND ${NM} -D --defined-only ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
if(NOT names STREQUAL "GetAPIFactory")
  message(FATAL_ERROR "skorne.so exports [${names}] instead of exactly GetAPIFactory")
endif()

execute_process(COMMAND ${READELF} -d ${MODULE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE readelf_result)
if(NOT readelf_result EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${MODULE}")
endif()
if(dynamic MATCHES "NEEDED[^\n]*brevane")
  message(FATAL_ERROR "skorne.so links the engine library at link time")
endif()
message(STATUS "skorne.so exports exactly GetAPIFactory")

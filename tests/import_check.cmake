# Checks the DLLs an executable imports against the KnownDLLs of every Windows
# from 7 on: the loader takes those from System32 whatever lies beside the
# program; for any other name it would look in the program's folder first.
#   cmake -DOBJDUMP=... -DEXE=... -P import_check.cmake
cmake_minimum_required(VERSION 3.20)
set(allowed advapi32 clbcatq comdlg32 difxapi gdi32 imagehlp imm32 kernel32 msctf msvcrt normaliz
    nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shell32 shlwapi user32 wldap32 ws2_32)

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed (${rc})")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
set(imported "")
foreach(line ${lines})
  string(REGEX REPLACE "DLL Name: *" "" name "${line}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" name)
  string(REGEX REPLACE "\\.dll$" "" name "${name}")
  list(APPEND imported ${name})
endforeach()
list(REMOVE_DUPLICATES imported)
message(STATUS "${EXE} imports: ${imported}")

# The program cannot run without these two; their absence means the dump was not read.
foreach(needed kernel32 user32)
  if(NOT needed IN_LIST imported)
    message(FATAL_ERROR "no ${needed}.dll among the imports; was the import table read?")
  endif()
endforeach()
set(outside "")
foreach(name ${imported})
  if(NOT name IN_LIST allowed)
    list(APPEND outside ${name}.dll)
  endif()
endforeach()
if(outside)
  message(FATAL_ERROR "imports DLLs that are not KnownDLLs: ${outside}; load them from "
                      "System32 at run time instead (platform/system_dlls.cpp)")
endif()

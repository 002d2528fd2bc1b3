# Makes a delay-import library of a Windows DLL from mingw-w64's import library of it: the same
# functions, but the DLL is loaded at the first call into one of them instead of at the
# program's start. Run as a script:
#   cmake -DNM=... -DDLLTOOL=... -DAR=... -DOBJCOPY=... -DIMPORT_LIB=libgdi32.a -DDLL=gdi32.dll
#         -DOUT=dir/libgdi32.a -P delay_import_lib.cmake
# Only functions are taken: a variable exported by the DLL cannot be delay-loaded, so code that
# uses one fails to link rather than at run time.
foreach(var NM DLLTOOL AR OBJCOPY IMPORT_LIB DLL OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "delay_import_lib.cmake: ${var} not given")
  endif()
endforeach()
execute_process(COMMAND ${NM} -g ${IMPORT_LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${IMPORT_LIB}")
endif()
# 32-bit x86: each function's thunk is "_Name@ArgumentBytes" (stdcall).
string(REGEX MATCHALL "[0-9a-f]+ T _[A-Za-z0-9_]+@[0-9]+" thunks "${symbols}")
list(LENGTH thunks count)
if(count EQUAL 0)
  message(FATAL_ERROR "no functions in ${IMPORT_LIB}")
endif()
set(def "LIBRARY ${DLL}\nEXPORTS\n")
foreach(thunk IN LISTS thunks)
  string(REGEX REPLACE "^[0-9a-f]+ T _" "" name "${thunk}")
  string(APPEND def "${name}\n")
endforeach()
get_filename_component(dir ${OUT} DIRECTORY)
get_filename_component(stem ${DLL} NAME_WE)
set(work ${OUT}.parts)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(WRITE ${OUT}.def "${def}")
# -k: the DLL exports the undecorated names.
execute_process(COMMAND ${DLLTOOL} -k -d ${OUT}.def -D ${DLL} -y ${work}/dlltool.a
                WORKING_DIRECTORY ${work} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${DLLTOOL} could not make the delay-import library of ${DLL}")
endif()

# dlltool (binutils 2.40) puts the delayed address and name tables in the .idata$4 and .idata$5
# sections of ordinary imports, where ld writes zeroes over the delayed addresses: the first call
# then jumps to address 0. Each member's tables move to sections of their own, one name per
# member, so that the linker's sort by name keeps this DLL's entries together and in order, the
# head's before the functions' and the tail's terminator last; the addresses go to writable
# data, where the loader's first call writes the function's real address.
execute_process(COMMAND ${AR} x dlltool.a WORKING_DIRECTORY ${work} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${AR} could not unpack ${work}/dlltool.a")
endif()
execute_process(COMMAND ${AR} t dlltool.a WORKING_DIRECTORY ${work} OUTPUT_VARIABLE members)
string(REGEX MATCHALL "[^\n]+" members "${members}")
foreach(member IN LISTS members)
  if(member MATCHES "_h\\.o$")
    set(order 1_head)
  elseif(member MATCHES "_t\\.o$")
    set(order 3_tail)
  elseif(member MATCHES "_(s[0-9]+)\\.o$")
    set(order 2_${CMAKE_MATCH_1})
  else()
    message(FATAL_ERROR "unexpected member ${member} in the delay-import library of ${DLL}")
  endif()
  execute_process(
    COMMAND ${OBJCOPY} --rename-section .idata$5=.data$kovo_delay_${stem}_${order}
            --rename-section .idata$4=.rdata$kovo_delay_${stem}_${order}
            --rename-section .idata$6=.rdata$kovo_delay_names --rename-section .idata$7=.rdata$kovo_delay_dll
            ${member}
    WORKING_DIRECTORY ${work} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJCOPY} could not move the tables of ${member}")
  endif()
endforeach()
file(REMOVE ${OUT})
execute_process(COMMAND ${AR} rcs ${OUT} ${members} WORKING_DIRECTORY ${work} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${AR} could not make ${OUT}")
endif()
file(REMOVE_RECURSE ${work})

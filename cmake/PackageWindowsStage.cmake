cmake_minimum_required(VERSION 3.25)
# Gathers the files the Windows installer and the portable zip ship, into one folder (run by
# cmake/PackageWindows.cmake with cmake -P):
#   PROGRAM, CARDTOOL   the two exes, copied stripped as kovo-card-generator.exe and cardtool.exe
#   STRIP               the cross toolchain's strip
#   STAGE               the folder to fill (made afresh)
#   README_IN           packaging/windows/README.txt.in
#   DESCRIPTION         packaging/description.txt
#   COPYRIGHT           packaging/copyright: its paragraphs but those of the Linux-only files
#   VERSION             the project's version
foreach(variable IN ITEMS PROGRAM CARDTOOL STRIP STAGE README_IN DESCRIPTION COPYRIGHT VERSION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "PackageWindowsStage.cmake: -D${variable}=... is missing")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
foreach(pair IN ITEMS "${PROGRAM}|kovo-card-generator.exe" "${CARDTOOL}|cardtool.exe")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  execute_process(COMMAND ${STRIP} --strip-all -o ${STAGE}/${to} ${from} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Could not strip ${from} into ${STAGE}/${to}")
  endif()
endforeach()

# The licence notices: the copyright file's paragraphs, less those about the files only the
# Debian package holds (packaging/...).
file(READ ${COPYRIGHT} copyright)
string(REPLACE "\r" "" copyright "${copyright}")
string(REGEX REPLACE "\n\nFiles: packaging/[^\n]*(\n[^\n]+)*" "" kept "${copyright}")
string(STRIP "${kept}" COPYRIGHT_TEXT)
file(READ ${DESCRIPTION} DESCRIPTION_TEXT)
string(STRIP "${DESCRIPTION_TEXT}" DESCRIPTION_TEXT)

file(READ ${README_IN} readme)
string(REPLACE "@VERSION@" "${VERSION}" readme "${readme}")
string(REPLACE "@DESCRIPTION@" "${DESCRIPTION_TEXT}" readme "${readme}")
string(REPLACE "@COPYRIGHT@" "${COPYRIGHT_TEXT}" readme "${readme}")
# Notepad before Windows 10 shows a text file's lines only when they end in CR LF.
string(REPLACE "\r\n" "\n" readme "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${STAGE}/README.txt "${readme}")

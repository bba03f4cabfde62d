# Makes interbbs-mail.md, the set-up of the mail programs installed beside the README, from
# the README's own section, so that the two cannot differ.
#   cmake -DREADME=README.md -DOUTPUT=interbbs-mail.md -P interbbs-mail.cmake
set(heading "### InterBBS with a mail program\n")
file(READ "${README}" readme)
string(FIND "${readme}" "${heading}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${README} has no section \"${heading}\"")
endif()
string(LENGTH "${heading}" heading_length)
math(EXPR start "${start} + ${heading_length}")
string(SUBSTRING "${readme}" ${start} -1 section)
string(FIND "${section}" "\n### " end)
if(NOT end EQUAL -1)
  string(SUBSTRING "${section}" 0 ${end} section)
endif()
file(WRITE "${OUTPUT}" "# Wallnote: InterBBS with a mail program\n\n"
     "How a sysop sets up Debian's crashmail and binkd to carry Wallnote's InterBBS posts: the\n"
     "README's section of the same name, which tells the rest (the door's InterBBS mode, its\n"
     "import command, its settings).\n${section}\n")

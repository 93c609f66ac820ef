# cmake -DIN=file -DOUT=header -DNAME=symbol -P embed.cmake: the file's bytes as a C array.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" len)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
math(EXPR size "${len} / 2")
file(WRITE ${OUT} "// Generated from ${IN}.\nstatic const unsigned char ${NAME}[${size}] = {${bytes}};\n")

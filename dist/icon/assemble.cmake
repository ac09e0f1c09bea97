# cmake -DTEMPLATE=vurix.svg.in -DART=res/art -DOUTPUT=vurix.svg -P assemble.cmake
# Puts the game's bike pictures into the icon template, each as a nested
# <svg> element, so the icon is drawn from the same sources as the game.
file(READ ${TEMPLATE} icon)
foreach(part BIKE WHEEL SUSP1 SUSP2)
  string(TOLOWER ${part} stem)
  set(source ${ART}/q1${stem}.svg)
  file(READ ${source} picture)
  # Only the <svg> element: an XML declaration may not stand inside another document.
  string(REGEX REPLACE "^<\\?xml[^>]*>[ \t\r\n]*" "" picture "${picture}")
  string(STRIP "${picture}" picture)
  string(REPLACE "@${part}_SOURCE@" "q1${stem}.svg" icon "${icon}")
  string(REPLACE "@${part}@" "${picture}" icon "${icon}")
endforeach()
file(WRITE ${OUTPUT} "${icon}")

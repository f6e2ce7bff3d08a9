# cmake -DLIST=FILE -DOUT=FILE -P AppTexts.cmake: writes into OUT every file that LIST names (one
# path a line), one after another: the app's own texts, whose characters the page's subset of the
# CJK font holds (cmake/Vr360WebPage.cmake).
file(STRINGS ${LIST} _files)
set(_texts "")
foreach(_file ${_files})
  file(READ ${_file} _text)
  string(APPEND _texts "${_text}\n")
endforeach()
file(WRITE ${OUT}.new "${_texts}")
file(RENAME ${OUT}.new ${OUT})

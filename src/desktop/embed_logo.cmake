# cmake -DIN=<svg file> -DOUT=<cpp file> -P embed_logo.cmake: writes the definition of
# brindo::kAppLogoSvg (desktop/app_logo.h) holding the file's text.
file(READ "${IN}" svg)
file(WRITE "${OUT}.tmp" "#include \"desktop/app_logo.h\"\n\nnamespace brindo {\n\n"
  "const std::string_view kAppLogoSvg = R\"svg(${svg})svg\";\n\n}  // namespace brindo\n")
file(RENAME "${OUT}.tmp" "${OUT}")

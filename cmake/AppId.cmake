# The reverse-DNS id that names the desktop entry, the icon and the store entry alike.
set(KORVANE_APP_ID "io.github.korvane.Korvane")

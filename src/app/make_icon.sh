#!/bin/sh
# Renders the window icon tesmera.png (32 x 32) from tesmera.svg, the one drawing of the icon:
# a cloud of samples, its spread and its two principal axes. The installed icons are rendered
# from the same drawing by the build. Needs rsvg-convert (librsvg2-bin); run from this folder
# when the drawing changes.
set -e
rsvg-convert -w 32 -h 32 tesmera.svg -o tesmera.png

#!/bin/sh
# Draws the 32 x 32 window icon tesmera.png: a cloud of samples with its two principal axes.
# Needs ImageMagick; run from this folder when the design changes.
set -e
convert -size 32x32 xc:none \
  -fill '#1f3f8f' -draw 'roundrectangle 0,0 31,31 5,5' \
  -fill '#f4f7ff' -draw 'roundrectangle 2,2 29,29 4,4' \
  -stroke '#d04020' -strokewidth 2 -draw 'line 6,25 26,7' \
  -stroke '#20a040' -strokewidth 2 -draw 'line 12,11 19,20' \
  -stroke none -fill '#1f3f8f' \
  -draw 'circle 8,22 9.5,22' -draw 'circle 11,17 12.5,17' -draw 'circle 14,21 15.5,21' \
  -draw 'circle 16,14 17.5,14' -draw 'circle 19,16 20.5,16' -draw 'circle 21,10 22.5,10' \
  -draw 'circle 24,12 25.5,12' -draw 'circle 12,24 13.5,24' \
  -strip PNG32:tesmera.png

#!/usr/bin/env python3
"""Assembles the frames of one of the program's animations into a GIF that loops for ever.

usage: make_gif.py <out.gif> <delay ms> <matte #rrggbb> <frame.png>...

A GIF pixel is either opaque or transparent. Pixels the drawing covers well
enough are blended over the matte (the colour the animation will be shown on,
the window colour of the dark theme) and kept; the faint rest of the
anti-aliased edges becomes transparent.
"""
import sys

from PIL import Image

KEEP_ALPHA = 72          # of 255: below this a pixel is left transparent
TRANSPARENT_INDEX = 255  # palette entry reserved for transparency


def matted(frame, matte):
    rgba = frame.convert("RGBA")
    ground = Image.new("RGBA", rgba.size, matte + (255,))
    blended = Image.alpha_composite(ground, rgba).convert("RGB")
    mask = rgba.getchannel("A").point(lambda a: 255 if a < KEEP_ALPHA else 0)
    return blended, mask


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    out, delay, matte_text, frame_paths = argv[1], int(argv[2]), argv[3], argv[4:]
    if len(frame_paths) < 2:
        sys.exit("make_gif.py: an animation needs at least two frames")
    matte = tuple(int(matte_text.lstrip("#")[i:i + 2], 16) for i in (0, 2, 4))
    pairs = [matted(Image.open(p), matte) for p in frame_paths]

    # One palette for all frames, so that a colour does not flicker from frame to frame.
    strip = Image.new("RGB", (pairs[0][0].width * len(pairs), pairs[0][0].height))
    for k, (rgb, _) in enumerate(pairs):
        strip.paste(rgb, (k * rgb.width, 0))
    palette = strip.quantize(colors=TRANSPARENT_INDEX, method=Image.Quantize.MEDIANCUT)

    frames = []
    for rgb, mask in pairs:
        indexed = rgb.quantize(palette=palette, dither=Image.Dither.NONE)
        indexed.paste(TRANSPARENT_INDEX, mask=mask)
        frames.append(indexed)
    frames[0].save(out, save_all=True, append_images=frames[1:], loop=0, duration=delay,
                   disposal=2, transparency=TRANSPARENT_INDEX, optimize=False)


if __name__ == "__main__":
    main(sys.argv)

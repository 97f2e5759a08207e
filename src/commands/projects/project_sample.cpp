// The sample book carried in the program: a book of our own that shows one leaf of every
// kind of block, and its two pictures, drawn here when first asked for.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "src/commands/projects/project.hpp"

namespace sorvel::commands {
namespace {

// The text is one raw literal, so its quotes and backslashes stand as typed until the closing
// )sample". Several values must agree by hand: each assetId names an entry in assets,
// activeStyleProfileId names the one style profile, the listening cue names the playlist and its
// first track, and widthPx and heightPx repeat the sizes that draw_swatch and draw_map use. The
// redacted range counts from 0 and leaves its end out: 25 to 37 covers the twelve characters of
// "Captain Hale", so editing that sentence moves it.
constexpr std::string_view kSampleBook = R"sample({
  "id": "sample-book",
  "metadata": {
    "title": "The Specimen Book",
    "subtitle": "One Leaf of Every Kind",
    "authorName": "Various Authors",
    "contributors": [
      "Compiled for Sorvel"
    ],
    "language": "en-GB",
    "description": "A book that shows one leaf of every kind of block Sorvel can set. Its classic excerpts are in the public domain; their sources are named in the back matter.",
    "publisher": "Sorvel",
    "publicationYear": 2026,
    "keywords": [
      "specimen",
      "public domain",
      "typography"
    ],
    "printIsbnOnCopyrightPage": false
  },
  "goals": [],
  "hyphenationExceptions": [],
  "sections": [
    {
      "kind": "front_matter",
      "id": "fm-title",
      "role": "title_page",
      "layout": "book_title",
      "showPageNumber": false,
      "nodes": [
        {
          "kind": "paragraph",
          "id": "tp-title",
          "runs": [
            {
              "text": "The Specimen Book"
            }
          ],
          "alignment": "center"
        },
        {
          "kind": "paragraph",
          "id": "tp-subtitle",
          "runs": [
            {
              "text": "One Leaf of Every Kind"
            }
          ],
          "alignment": "center"
        },
        {
          "kind": "paragraph",
          "id": "tp-author",
          "runs": [
            {
              "text": "Various Authors"
            }
          ],
          "alignment": "center"
        },
        {
          "kind": "paragraph",
          "id": "tp-imprint",
          "runs": [
            {
              "text": "Sorvel"
            }
          ],
          "alignment": "center"
        }
      ]
    },
    {
      "kind": "front_matter",
      "id": "fm-epigraph",
      "role": "epigraph",
      "title": "Epigraph",
      "showPageNumber": false,
      "nodes": [
        {
          "kind": "Epigraph",
          "id": "epigraph-1",
          "runs": [
            {
              "text": "“Hope” is the thing with feathers – That perches in the soul –"
            }
          ],
          "source": "Emily Dickinson",
          "work": "Poems, Second Series"
        }
      ]
    },
    {
      "kind": "front_matter",
      "id": "fm-pieces",
      "role": "other",
      "title": "The pieces in this book",
      "nodes": [
        {
          "kind": "List",
          "id": "pieces-list",
          "listType": "bulleted",
          "items": [
            {
              "runs": [
                {
                  "text": "Prose, verse and song, with a listening cue"
                }
              ]
            },
            {
              "runs": [
                {
                  "text": "Letters, diaries, messages, signs, notes, news and posts"
                }
              ]
            },
            {
              "runs": [
                {
                  "text": "Flashbacks, dreams, redactions and notes"
                }
              ]
            },
            {
              "runs": [
                {
                  "text": "Recipes, statistics, tables and pictures"
                }
              ]
            },
            {
              "runs": [
                {
                  "text": "Code and chronology"
                }
              ]
            },
            {
              "runs": [
                {
                  "text": "Documents that tell a story"
                }
              ],
              "depth": 0
            }
          ]
        }
      ]
    },
    {
      "kind": "front_matter",
      "id": "fm-plate",
      "role": "map",
      "title": "A specimen plate",
      "nodes": [
        {
          "kind": "Map",
          "id": "specimen-map-node",
          "assetId": "asset-map",
          "fit": "contain",
          "caption": "The Specimen Coast, drawn for this book",
          "altText": "A small invented map with a coastline, two towns and a road between them"
        }
      ]
    },
    {
      "kind": "front_matter",
      "id": "fm-playlist",
      "role": "playlist",
      "title": "Playlist",
      "nodes": [
        {
          "kind": "Playlist",
          "id": "sample-playlist",
          "schemaRevision": 1,
          "title": "Songs for Reading",
          "intro": "Two fictional tracks, to show how a playlist sits in a book.",
          "layout": "liner_notes",
          "tracks": [
            {
              "id": "sample-track-1",
              "title": "Harbour Lights",
              "artist": "The Imagined Quartet",
              "note": "Slow strings for the first chapter.",
              "destinations": []
            },
            {
              "id": "sample-track-2",
              "title": "Paper Boats",
              "artist": "Nobody in Particular",
              "note": "A whistled tune.",
              "destinations": []
            }
          ],
          "groups": [],
          "destinations": [],
          "print": {
            "visible": true,
            "showNotes": true,
            "showArtwork": false,
            "qrDestinationIds": []
          },
          "ebook": {
            "visible": true,
            "showNotes": true,
            "showArtwork": false,
            "qrDestinationIds": []
          }
        }
      ]
    },
    {
      "kind": "Part",
      "id": "part-blocks",
      "title": "The Blocks",
      "partNumber": 1
    },
    {
      "kind": "chapter",
      "id": "ch-prose",
      "title": "Prose, Verse and Song",
      "chapterNumber": 1,
      "numbered": true,
      "labels": [],
      "nodes": [
        {
          "kind": "heading",
          "id": "ch1-h1",
          "level": 2,
          "text": "Prose"
        },
        {
          "kind": "paragraph",
          "id": "ch1-p1",
          "runs": [
            {
              "text": "It is a truth universally acknowledged, that a single man in possession of a good fortune, must be in want of a wife."
            }
          ]
        },
        {
          "kind": "scene_break",
          "id": "ch1-sb1"
        },
        {
          "kind": "block_quote",
          "id": "ch1-q1",
          "attribution": "Jane Austen, Pride and Prejudice",
          "runs": [
            {
              "text": "However little known the feelings or views of such a man may be on his first entering a neighbourhood, this truth is so well fixed in the minds of the surrounding families."
            }
          ]
        },
        {
          "kind": "heading",
          "id": "ch1-h2",
          "level": 2,
          "text": "Verse"
        },
        {
          "kind": "Verse",
          "id": "ch1-verse",
          "lines": [
            "Shall I compare thee to a summer’s day?",
            "Thou art more lovely and more temperate:",
            "Rough winds do shake the darling buds of May,",
            "And summer’s lease hath all too short a date;"
          ],
          "attribution": "William Shakespeare, Sonnet 18",
          "alignment": "left"
        },
        {
          "kind": "heading",
          "id": "ch1-h3",
          "level": 2,
          "text": "Song"
        },
        {
          "kind": "Song",
          "id": "ch1-song",
          "title": "Scarborough Fair",
          "lines": [
            "Are you going to Scarborough Fair?",
            "Parsley, sage, rosemary and thyme;",
            "Remember me to one who lives there,",
            "For once she was a true love of mine."
          ],
          "attribution": "Traditional"
        },
        {
          "kind": "Excerpt",
          "id": "ch1-excerpt",
          "runs": [
            {
              "text": "Call me Ishmael. Some years ago—never mind how long precisely—having little or no money in my purse, I thought I would sail about a little and see the watery part of the world."
            }
          ],
          "sourceTitle": "Moby-Dick",
          "sourceAuthor": "Herman Melville"
        },
        {
          "kind": "ListeningCue",
          "id": "sample-listening-cue",
          "schemaRevision": 1,
          "playlistId": "sample-playlist",
          "trackId": "sample-track-1",
          "caption": "Play “Harbour Lights” as the chapter opens.",
          "print": {
            "mode": "margin",
            "showQr": false
          },
          "ebook": {
            "mode": "inline",
            "showQr": false
          }
        }
      ]
    },
    {
      "kind": "chapter",
      "id": "ch-voices",
      "title": "Voices",
      "chapterNumber": 2,
      "numbered": true,
      "labels": [],
      "nodes": [
        {
          "kind": "heading",
          "id": "ch2-h1",
          "level": 2,
          "text": "Letters and diaries"
        },
        {
          "kind": "paragraph",
          "id": "ch2-p1",
          "runs": [
            {
              "text": "Some stories are told by the people inside them, in the forms they wrote."
            }
          ]
        },
        {
          "kind": "Letter",
          "id": "ch2-letter",
          "letterType": "personal",
          "from": "Maud",
          "to": "Edwin",
          "date": "3 March",
          "subject": "The lighthouse",
          "runs": [
            {
              "text": "Dear Edwin, the lamp was lit again last night, and the whole bay looked up at it as if it were a new moon."
            }
          ],
          "signOff": "Ever yours"
        },
        {
          "kind": "DiaryEntry",
          "id": "ch2-diary",
          "date": "Tuesday",
          "runs": [
            {
              "text": "Rain until noon. Mended the net. Nobody came."
            }
          ],
          "mood": "quiet"
        },
        {
          "kind": "heading",
          "id": "ch2-h2",
          "level": 2,
          "text": "Messages and signs"
        },
        {
          "kind": "TextConversation",
          "id": "ch2-texts",
          "messages": [
            {
              "sender": "Ada",
              "text": "Are you at the harbour?",
              "isProtagonist": true
            },
            {
              "sender": "Ben",
              "text": "Five minutes. Bring the map.",
              "isProtagonist": false
            }
          ]
        },
        {
          "kind": "Sign",
          "id": "ch2-sign",
          "text": "FERRY SUSPENDED — HIGH WIND",
          "signStyle": "warning"
        },
        {
          "kind": "WrittenNote",
          "id": "ch2-note",
          "runs": [
            {
              "text": "Key under the blue pot."
            }
          ],
          "author": "Ada",
          "noteStyle": "postit"
        },
        {
          "kind": "NewsArticle",
          "id": "ch2-news",
          "headline": "Lamp Relit After Forty Years",
          "byline": "Our Correspondent",
          "dateline": "Specimen Bay",
          "runs": [
            {
              "text": "The old lighthouse shone again on Monday night, to the delight of the town."
            }
          ]
        },
        {
          "kind": "SocialPost",
          "id": "ch2-post-1",
          "displayName": "Ada",
          "handle": "@ada_at_sea",
          "timestamp": "1h",
          "likeCount": 12,
          "comments": [],
          "runs": [
            {
              "text": "The lighthouse is back!"
            }
          ]
        },
        {
          "kind": "SocialPost",
          "id": "ch2-post-2",
          "displayName": "Ben",
          "handle": "@ben_builds",
          "timestamp": "58m",
          "likeCount": 4,
          "comments": [],
          "runs": [
            {
              "text": "Took six of us to carry the new lens."
            }
          ]
        },
        {
          "kind": "SocialPost",
          "id": "ch2-post-3",
          "displayName": "Specimen Bay News",
          "handle": "@bay_news",
          "timestamp": "40m",
          "likeCount": 230,
          "comments": [
            {
              "id": "ch2-post-3-c1",
              "displayName": "Maud",
              "text": "At last."
            }
          ],
          "runs": [
            {
              "text": "Photos from tonight’s relighting."
            }
          ]
        },
        {
          "kind": "SocialPost",
          "id": "ch2-post-4",
          "displayName": "Edwin",
          "handle": "@edwin",
          "timestamp": "2m",
          "likeCount": 1,
          "comments": [],
          "runs": [
            {
              "text": "I saw it from the hill."
            }
          ]
        }
      ]
    },
    {
      "kind": "chapter",
      "id": "ch-memory",
      "title": "Memory, Dream and What Was Struck Out",
      "chapterNumber": 3,
      "numbered": true,
      "labels": [],
      "nodes": [
        {
          "kind": "heading",
          "id": "ch3-h1",
          "level": 2,
          "text": "Looking back"
        },
        {
          "kind": "Flashback",
          "id": "ch3-flashback",
          "runs": [
            {
              "text": "Forty years earlier, the keeper had climbed the stair for the last time and put out the lamp himself."
            }
          ]
        },
        {
          "kind": "DreamSequence",
          "id": "ch3-dream",
          "runs": [
            {
              "text": "In the dream the sea stood up like a wall of glass, and the light passed straight through it."
            }
          ]
        },
        {
          "kind": "heading",
          "id": "ch3-h2",
          "level": 2,
          "text": "What was struck out"
        },
        {
          "kind": "Redacted",
          "id": "ch3-redacted",
          "runs": [
            {
              "text": "The lens was bought from Captain Hale of Dunmore, for a price nobody would name."
            }
          ],
          "redactedRanges": [
            {
              "start": 25,
              "end": 37
            }
          ]
        },
        {
          "kind": "paragraph",
          "id": "ch3-p1",
          "runs": [
            {
              "text": "A note at the foot of the page, and another at the back of the book."
            }
          ]
        },
        {
          "kind": "Footnote",
          "id": "ch3-footnote",
          "marker": "1",
          "content": [
            {
              "text": "Footnotes sit at the foot of the page on which they are called."
            }
          ]
        },
        {
          "kind": "Endnote",
          "id": "ch3-endnote",
          "marker": "2",
          "content": "Endnotes gather at the end of the book.",
          "runs": [
            {
              "text": "Endnotes gather at the end of the book."
            }
          ],
          "placement": "book_end"
        }
      ]
    },
    {
      "kind": "chapter",
      "id": "ch-household",
      "title": "The Household",
      "chapterNumber": 4,
      "numbered": true,
      "labels": [],
      "nodes": [
        {
          "kind": "heading",
          "id": "ch4-h1",
          "level": 2,
          "text": "From the kitchen"
        },
        {
          "kind": "Recipe",
          "id": "ch4-recipe",
          "title": "Keeper’s Tea",
          "ingredients": [
            {
              "text": "Water from the rain barrel"
            },
            {
              "text": "Two spoons of black tea"
            },
            {
              "text": "A slice of lemon"
            }
          ],
          "steps": [
            "Boil the water.",
            "Warm the pot.",
            "Steep for four minutes.",
            "Add the lemon."
          ]
        },
        {
          "kind": "heading",
          "id": "ch4-h2",
          "level": 2,
          "text": "From the ledger"
        },
        {
          "kind": "StatBlock",
          "id": "ch4-stats",
          "title": "The Lighthouse",
          "entries": [
            {
              "label": "Height",
              "value": "31 m"
            },
            {
              "label": "Range",
              "value": "18 nautical miles"
            },
            {
              "label": "Steps",
              "value": "147"
            }
          ]
        },
        {
          "kind": "Table",
          "id": "ch4-table",
          "headers": [
            "Month",
            "Oil (gallons)",
            "Visitors"
          ],
          "rows": [
            [
              "January",
              "40",
              "3"
            ],
            [
              "February",
              "36",
              "5"
            ],
            [
              "March",
              "38",
              "12"
            ]
          ],
          "caption": "The keeper’s ledger"
        },
        {
          "kind": "image",
          "id": "ch4-image",
          "assetId": "asset-swatch",
          "altText": "A swatch of six colour bands",
          "caption": "Colours of the bay, as a swatch",
          "widthPct": 80.0,
          "align": "center"
        }
      ]
    },
    {
      "kind": "chapter",
      "id": "ch-ciphers",
      "title": "Ciphers and Chronology",
      "chapterNumber": 5,
      "numbered": true,
      "labels": [],
      "nodes": [
        {
          "kind": "heading",
          "id": "ch5-h1",
          "level": 2,
          "text": "A small program"
        },
        {
          "kind": "paragraph",
          "id": "ch5-p1",
          "runs": [
            {
              "text": "Code keeps its spacing and its own typeface."
            }
          ]
        },
        {
          "kind": "CodeBlock",
          "id": "ch5-code",
          "code": "def flashes(seconds):\n    return seconds // 10\n\nprint(flashes(60))",
          "language": "python"
        },
        {
          "kind": "heading",
          "id": "ch5-h2",
          "level": 2,
          "text": "A chronology"
        },
        {
          "kind": "Timeline",
          "id": "ch5-timeline",
          "entries": [
            {
              "date": "1851",
              "text": "The lighthouse is built."
            },
            {
              "date": "1986",
              "text": "The lamp is put out."
            },
            {
              "date": "2026",
              "text": "The lamp is relit."
            }
          ]
        }
      ]
    },
    {
      "kind": "chapter",
      "id": "ch-objects",
      "title": "Objects That Tell a Story",
      "chapterNumber": 6,
      "numbered": true,
      "labels": [],
      "nodes": [
        {
          "kind": "paragraph",
          "id": "ch6-p1",
          "runs": [
            {
              "text": "Five documents found in the keeper’s desk."
            }
          ]
        },
        {
          "kind": "StoryDocument",
          "id": "ch6-dossier",
          "variant": "dossier",
          "title": "File 147",
          "agency": "Harbour Board",
          "reference": "HB-147",
          "classification": "CONFIDENTIAL",
          "runs": [
            {
              "text": "Subject seen on the lighthouse stair after dark."
            }
          ],
          "fields": [
            {
              "label": "Case",
              "value": "Lamp"
            }
          ]
        },
        {
          "kind": "StoryDocument",
          "id": "ch6-transcript",
          "variant": "transcript",
          "title": "Radio log",
          "runs": [
            {
              "text": ""
            }
          ],
          "entries": [
            {
              "id": "ch6-t1",
              "speaker": "Keeper",
              "timestamp": "21:04",
              "text": "Lamp is lit."
            },
            {
              "id": "ch6-t2",
              "text": "Static.",
              "direction": true
            }
          ]
        },
        {
          "kind": "StoryDocument",
          "id": "ch6-form",
          "variant": "form",
          "title": "Visitor’s card",
          "runs": [
            {
              "text": ""
            }
          ],
          "prompts": [
            "Name",
            "Where did you come from?"
          ],
          "answerLines": 2
        },
        {
          "kind": "StoryDocument",
          "id": "ch6-telegram",
          "variant": "telegram",
          "title": "Telegram",
          "runs": [
            {
              "text": "LENS ARRIVES TUESDAY STOP BRING ROPE STOP"
            }
          ]
        },
        {
          "kind": "StoryDocument",
          "id": "ch6-receipt",
          "variant": "receipt",
          "title": "Chandler’s receipt",
          "runs": [
            {
              "text": "One lamp wick, one tin of oil, one lens cloth."
            }
          ]
        }
      ]
    },
    {
      "kind": "back_matter",
      "id": "bm-sources",
      "role": "other",
      "title": "Where every piece comes from",
      "nodes": [
        {
          "kind": "paragraph",
          "id": "bm-p1",
          "runs": [
            {
              "text": "The classic excerpts in this book are in the public domain. Everything else was written for it."
            }
          ]
        },
        {
          "kind": "Table",
          "id": "bm-table",
          "headers": [
            "Piece",
            "Source"
          ],
          "rows": [
            [
              "Epigraph",
              "Emily Dickinson, “Hope” is the thing with feathers (1891)"
            ],
            [
              "Prose and quotation",
              "Jane Austen, Pride and Prejudice (1813)"
            ],
            [
              "Verse",
              "William Shakespeare, Sonnet 18 (1609)"
            ],
            [
              "Song",
              "Scarborough Fair, traditional"
            ],
            [
              "Excerpt",
              "Herman Melville, Moby-Dick (1851)"
            ],
            [
              "Everything else",
              "Written for this book"
            ]
          ],
          "caption": "Sources"
        }
      ]
    }
  ],
  "activeStyleProfileId": "specimen-style",
  "styleProfiles": [
    {
      "id": "specimen-style",
      "name": "Specimen",
      "category": "novel",
      "typography": {
        "bodyFontFamily": "Georgia",
        "headingFontFamily": "Georgia",
        "baseFontSizePt": 11.0,
        "lineHeightMultiplier": 1.45,
        "paragraphSpacingEm": 0.0,
        "firstLineIndentEm": 1.2,
        "dropFirstLineIndentAfterHeading": true
      },
      "pageSettings": {
        "trimWidthIn": 5.5,
        "trimHeightIn": 8.5,
        "marginTopIn": 0.875,
        "marginBottomIn": 0.875,
        "marginInsideIn": 0.875,
        "marginOutsideIn": 0.625
      },
      "headingRules": [],
      "sceneBreakGlyph": "* * *",
      "chapterStartNewPage": true,
      "isCustom": true
    }
  ],
  "exportSettings": {
    "epub": {
      "includeTableOfContents": true
    },
    "print": {
      "pageSettings": {
        "trimWidthIn": 5.5,
        "trimHeightIn": 8.5,
        "marginTopIn": 0.875,
        "marginBottomIn": 0.875,
        "marginInsideIn": 0.875,
        "marginOutsideIn": 0.625
      },
      "includePageNumbers": true,
      "pageNumberPosition": "bottom_center",
      "includeRunningHeaders": false,
      "includeTableOfContents": true
    }
  },
  "assets": [
    {
      "id": "asset-swatch",
      "filename": "specimen-swatch.png",
      "mimeType": "image/png",
      "altText": "A swatch of six colour bands",
      "widthPx": 1200,
      "heightPx": 800
    },
    {
      "id": "asset-map",
      "filename": "specimen-map.png",
      "mimeType": "image/png",
      "altText": "A small invented map of a coastline",
      "widthPx": 1400,
      "heightPx": 1000
    }
  ],
  "createdAt": "",
  "updatedAt": ""
})sample";

// One colour, a byte per channel. Braces fill it in the order red, green, blue, and a constant
// outside 0 to 255 does not compile there, since that would be a narrowing conversion. It is
// passed and copied by value.
struct Rgb {
  std::uint8_t r, g, b;
};

// Turns packed RGB bytes into a complete PNG file in memory through libpng's simplified API. It
// writes twice: once without a buffer to learn the size, once into a string of that size. The
// caller must supply width * height * 3 bytes, rows from the top down; the vector's length is not
// compared with the dimensions. A failure of either pass gives an empty string, with no message.
std::string encode_png(int width, int height, const std::vector<std::uint8_t>& pixels) {
  // The empty braces zero the whole structure. libpng needs that: its opaque pointer must be null
  // before the first call, and the flags and the colour map count must start at 0.
  png_image image{};
  // libpng compares this field with its own value and refuses the image when they differ, so it
  // has to be set before any write.
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // Three bytes a pixel in the order red, green, blue, with no alpha. This fixes how the bytes of
  // `pixels` are read, so it must change together with put_pixel and the factor 3 in both drawing
  // functions.
  image.format = PNG_FORMAT_RGB;
  // Used in both directions: the first call stores the bytes needed here, the second reads it as
  // the room in the buffer and stores the bytes written.
  png_alloc_size_t size = 0;
  // With a null buffer libpng encodes the picture just to count its bytes, so the compression work
  // is done twice in all. The first 0 asks for no conversion to 8 bits, as the samples already
  // have 8. The second is the row stride, where 0 means rows without padding: 3600 bytes for a
  // picture 1200 wide. The last null says that there is no colour map.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
  // The string must have its full length here, not just reserved capacity, because libpng writes
  // straight into its characters.
  std::string out(size, '\0');
  // The same `image` can serve again because libpng releases its working state at the end of each
  // write, whether or not it succeeded. On failure the partly filled buffer is dropped, so a
  // caller gets a whole PNG or nothing.
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  // Cuts the string to the count the second pass reported, so that no zero bytes from the
  // allocation could trail the PNG data.
  out.resize(size);
  return out;
}

// One pixel of an RGB picture `width` pixels wide.
void put_pixel(std::vector<std::uint8_t>& pixels, int width, int x, int y, Rgb c) {
  // Rows lie one after another, three bytes to a pixel. With a width of 1200, x = 5 and y = 2 give
  // (2400 + 5) * 3 = 7215. Nothing is checked: x must be in 0 to width - 1 and y within the
  // picture's height, or the write lands in another row or outside the vector. The largest index
  // used here, for the last pixel of the map, is 4,199,997, well inside an int.
  std::uint8_t* px = &pixels[(y * width + x) * 3];
  // Red, green, blue is the byte order that PNG_FORMAT_RGB promises in encode_png; another order
  // would still encode, but with the colours exchanged.
  px[0] = c.r, px[1] = c.g, px[2] = c.b;
}

// Six colour bands of the bay, with a thin rule between them.
std::string draw_swatch() {
  // The same numbers stand in the sample text as widthPx and heightPx of "asset-swatch"; nothing
  // compares the two, so change them together. The width divides evenly by six, which makes every
  // band 200 pixels wide and keeps the band and rule sums below in step.
  constexpr int kWidth = 1200, kHeight = 800;
  // Bands from left to right. The number of colours is tied to the literal 6 in the loop: with
  // fewer entries the index would run past the end of the array, and an added seventh would not be
  // drawn.
  static constexpr Rgb kBands[] = {{24, 54, 84},    {38, 96, 128},  {92, 150, 160},
                                   {214, 200, 160}, {196, 120, 72}, {120, 48, 40}};
  // 1200 * 800 * 3 = 2,880,000 bytes, all zero at first. The loops visit each pixel once, so none
  // of that initial black is left.
  std::vector<std::uint8_t> pixels(kWidth * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The product comes before the integer division, since x / kWidth alone would be 0 for every
      // x. So x = 199 gives 1194 / 1200 = 0, x = 200 gives 1, and the last column, 1199, gives
      // 7194 / 1200 = 5, the last valid index.
      const int band = x * 6 / kWidth;
      // True in the first four columns of each 200-pixel band, such as x = 200 to 203, and in the
      // top and bottom four rows, y = 0 to 3 and 796 to 799. The rule takes its room from the band
      // it starts, leaving 196 columns of colour.
      const bool rule = x % (kWidth / 6) < 4 || y < 4 || y >= kHeight - 4;
      // The rule colour, an off-white, wins over the band wherever both apply.
      const Rgb c = rule ? Rgb{250, 248, 240} : kBands[band];
      put_pixel(pixels, kWidth, x, y, c);
    }
  }
  return encode_png(kWidth, kHeight, pixels);
}

// An invented coast: sea, land with a wavy shore, a road between two towns.
std::string draw_map() {
  // These repeat widthPx and heightPx of "asset-map" in the sample text and have to change with
  // them. The shore and the towns below are given in plain pixels, so another size would crop or
  // extend the scene, not scale it.
  constexpr int kWidth = 1400, kHeight = 1000;
  // 1400 * 1000 * 3 = 4,200,000 bytes; as in draw_swatch, every pixel is set once by the loops.
  std::vector<std::uint8_t> pixels(kWidth * kHeight * 3);
  // Each town is {x, y} in pixels from the top left corner. Doubles keep the road sums below free
  // of integer division. Both lie on land: the shore never comes further left than x = 675, and
  // the right-hand town ends before x = 638.
  const double towns[2][2] = {{300, 260}, {620, 780}};
  for (int y = 0; y < kHeight; ++y) {
    // The x at which land meets sea in this row; it depends on y alone, so it is worked out once
    // per row. A long wave of 60 pixels and a short one of 25 are added to 760, which keeps the
    // shore between 675 and 845. It is exactly 760 at y = 0. The divisors are doubles because y /
    // 90 in integers would turn the curve into steps.
    const double shore = 760 + 60 * std::sin(y / 90.0) + 25 * std::sin(y / 23.0);
    // Each pixel's colour is decided in layers, and a later match replaces an earlier one: ground,
    // shoreline, land texture, road, towns. Moving one of these steps changes what covers what.
    for (int x = 0; x < kWidth; ++x) {
      // Land is on the left and sea on the right. A pixel exactly on the shore counts as sea,
      // until the next step gives it the shoreline colour.
      Rgb c = x < shore ? Rgb{222, 210, 170} : Rgb{120, 170, 200};
      // Darkens the pixels less than 3 away from the shore on either side. With the shore at 760
      // these are x = 758 to 762, five pixels; a shore between two whole numbers can take in six.
      if (std::abs(x - shore) < 3) c = {70, 60, 50};
      // Sparse upright strokes on land, two pixels wide. The picture is divided into cells of 20
      // by 20, and a cell gets a stroke at its left edge when column plus row is a multiple of 9.
      // In the top row of cells that includes x = 180 and 181 (column 9); one row down it is x =
      // 160 and 161, so the strokes step diagonally. On the land side a stroke also covers the
      // shoreline.
      if (x < shore && (x / 20 + y / 20) % 9 == 0 && x % 20 < 2) c = {196, 186, 150};
      // The road: the segment between the towns, five pixels wide.
      const double dx = towns[1][0] - towns[0][0], dy = towns[1][1] - towns[0][1];
      // Where along the road the nearest point to this pixel lies: 0 at the first town, 1 at the
      // second. It is the dot product of the pixel's offset and the road's direction, over the
      // squared length 320² + 520² = 372,800. Pixel (460, 520) gives 186,400 / 372,800 = 0.5. The
      // clamp ends the road at the towns: (300, 200) comes out negative and becomes 0. The two
      // towns must differ, or the divisor is zero.
      const double t =
          std::clamp(((x - towns[0][0]) * dx + (y - towns[0][1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      // The offset from the pixel to that nearest point. For (460, 520) with t = 0.5 both parts
      // are 0, so the pixel is in the middle of the road.
      const double rx = towns[0][0] + t * dx - x, ry = towns[0][1] + t * dy - y;
      // Compares squared distances, which avoids a square root for each pixel. The limit 6.5 is a
      // radius of about 2.55: a distance of 2 gives 4 and is road, a distance of 3 gives 9 and is
      // not.
      if (rx * rx + ry * ry < 6.5) c = {140, 60, 40};
      // Runs after the road so that the town discs cover both of its ends.
      for (const auto& town : towns) {
        const double tx = x - town[0], ty = y - town[1];
        // A filled disc of radius 18 with the edge left out: on the town's own row an offset of 17
        // gives 289 and is inside, 18 gives 324 and is not, so the disc is 35 pixels across.
        if (tx * tx + ty * ty < 18 * 18) c = {60, 30, 30};
      }
      // Written once all layers are settled, so the vector receives only the final colour.
      put_pixel(pixels, kWidth, x, y, c);
    }
  }
  // An encoding failure passes through as an empty string, which sample_map_png then keeps.
  return encode_png(kWidth, kHeight, pixels);
}

}  // namespace

// The text as the program carries it: its lines end in carriage return and line feed.
std::string_view sample_book_text() {
  // Built by the lambda on the first call and kept until the program ends. The language makes this
  // initialisation run once even when several threads arrive together; the others wait for it.
  // Later calls do no conversion.
  static const std::string text = [] {
    std::string out;
    // Makes room for one added carriage return per 16 bytes of text. This is an estimate, not a
    // limit: with more line ends than that the string simply grows.
    out.reserve(kSampleBook.size() + kSampleBook.size() / 16);
    // Going byte by byte does not harm the curly quotes and dashes in the text, since no byte of a
    // multi-byte UTF-8 character can equal a line feed.
    for (char c : kSampleBook) {
      // Only real line ends match. The \n inside the "code" value of the Python sample is a
      // backslash and a letter in a raw literal, so it stays a JSON escape. The first line goes
      // from "{", LF to "{", CR, LF. The literal ends at its last brace, so no line end follows
      // it.
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  }();
  // The view points into the static string, so it stays valid after the return and repeated calls
  // give the same bytes.
  return text;
}

// Draws and encodes the swatch on the first call; later calls return a view of the same stored
// bytes. An empty result from a failed encoding is stored like any other, so it is not tried
// again. An exception, such as running out of memory, leaves the static uninitialised, and the
// next call starts afresh.
std::string_view sample_swatch_png() {
  static const std::string png = draw_swatch();
  return png;
}

// Works as sample_swatch_png does, with its own static, so asking for one picture does not draw
// the other. The first call is the costly one: 1.4 million pixels, each tested against the road
// and both towns, then encoded in two passes. Threads that ask meanwhile wait until it is done.
std::string_view sample_map_png() {
  static const std::string png = draw_map();
  return png;
}

}  // namespace sorvel::commands

-- Hyphenates a list of words with LuaTeX's own hyphenation routine and the same TeX pattern
-- files the program carries. Run as:
--   luatex --ini '\catcode`\{=1 \catcode`\}=2 \directlua{dofile("hyphenation_oracle.lua")}\end'
-- with HYPH_PATTERNS, HYPH_EXCEPTIONS (may be empty), HYPH_LEFT, HYPH_RIGHT, HYPH_WORDS (one
-- word a line) and HYPH_OUT set. Writes one line per word: the word, a tab, and the byte
-- offsets after which LuaTeX breaks it, separated by commas.
local function read(path)
  if not path or path == "" then return "" end
  local f = assert(io.open(path, "rb"))
  local s = f:read("*a")
  f:close()
  return s
end

local l = lang.new()
lang.patterns(l, read(os.getenv("HYPH_PATTERNS")))
local exceptions = read(os.getenv("HYPH_EXCEPTIONS"))
if exceptions ~= "" then lang.hyphenation(l, exceptions) end
local id = lang.id(l)
local left = tonumber(os.getenv("HYPH_LEFT"))
local right = tonumber(os.getenv("HYPH_RIGHT"))

-- A font whose hyphen character exists: TeX inserts no discretionary without one.
local chars = {}
local fid
local function font_for(word)
  local added = false
  for _, c in utf8.codes(word) do
    if not chars[c] then chars[c] = {width = 65536}; added = true end
  end
  if added or not fid then
    chars[45] = {width = 65536}
    fid = font.define({name = "oracle", size = 655360, characters = chars, hyphenchar = 45})
  end
  return fid
end

local glyph_id, disc_id = node.id("glyph"), node.id("disc")
local out = assert(io.open(os.getenv("HYPH_OUT"), "wb"))
for word in read(os.getenv("HYPH_WORDS")):gmatch("[^\n]+") do
  local f = font_for(word)
  local head = node.new("glue")
  local tail = head
  for _, c in utf8.codes(word) do
    lang.sethjcode(l, c, c)
    local g = node.new("glyph")
    g.char, g.font, g.subtype, g.lang, g.left, g.right, g.uchyph = c, f, 1, id, left, right, 1
    tail.next, g.prev, tail = g, tail, g
  end
  local stop = node.new("glue")
  tail.next, stop.prev = stop, tail
  lang.hyphenate(head, stop)
  local offsets, bytes = {}, 0
  for n in node.traverse(head) do
    if n.id == glyph_id then
      bytes = bytes + #utf8.char(n.char)
    elseif n.id == disc_id then
      offsets[#offsets + 1] = tostring(bytes)
    end
  end
  out:write(word, "\t", table.concat(offsets, ","), "\n")
  node.flush_list(head)
end
out:close()

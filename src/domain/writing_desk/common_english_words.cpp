// The everyday English words that are never a book's recurring terms. `common_words` holds them
// once each, in their stored order. The frequent-word filter compares against a table of 1,041 rows
// made from it at compile time: the same words, with "nor", "such", "little", "close" and "floor"
// standing a second time in the groups of conjunctions, determiners, adjectives and nouns.
#include <array>
#include <string_view>

#include "src/domain/writing_desk/frequent_words.hpp"

namespace sorvel::domain {

namespace {

// The size is written out, so it has to change with the list: one word too many does not compile,
// and one too few leaves an empty view at the end, which the assertion below the table catches.
// Entries are lower case and made of plain letters only. The order is by loose groups, not
// alphabetical ("the" stands before "and"), so a binary search over it would miss words. A word
// that is added must not already be here, since the compile-time check looks at how the rows fill
// up and not at repeats.
constexpr std::array<std::string_view, 1036> kCommonWords{
    "a", "an", "the", "and", "or", "but", "nor", "so", "yet", "for", "of", "in", "on", "at", "to",
    "from", "by", "with", "about", "into", "onto", "over", "under", "after", "before", "between",
    "through", "during", "above", "below", "across", "against", "along", "among", "around",
    "behind", "beneath", "beside", "beyond", "inside", "outside", "toward", "towards", "upon",
    "within", "without", "up", "down", "out", "off", "if", "because", "as", "until", "while",
    "although", "though", "since", "unless", "whether", "either", "neither", "than", "then", "when",
    "where", "why", "how", "not", "no", "once", "again", "also", "too", "very", "just", "only",
    "even", "still", "here", "there", "now", "soon", "never", "always", "often", "sometimes",
    "usually", "already", "almost", "enough", "quite", "rather", "perhaps", "maybe", "probably",
    "certainly", "suddenly", "finally", "really", "away", "back", "together", "alone", "well",
    "like", "such", "i", "you", "he", "she", "it", "we", "they", "me", "him", "her", "us", "them",
    "my", "your", "his", "its", "our", "their", "mine", "yours", "hers", "ours", "theirs", "myself",
    "yourself", "himself", "herself", "itself", "ourselves", "yourselves", "themselves", "this",
    "that", "these", "those", "who", "whom", "whose", "which", "what", "all", "any", "both", "each",
    "few", "more", "most", "other", "another", "some", "one", "ones", "own", "same", "someone",
    "anyone", "everyone", "nobody", "somebody", "anybody", "everybody", "nothing", "something",
    "anything", "everything", "none", "every", "much", "many", "little", "less", "least", "several",
    "whole", "entire", "half", "am", "is", "are", "was", "were", "be", "been", "being", "have",
    "has", "had", "having", "do", "does", "did", "doing", "done", "will", "would", "shall",
    "should", "can", "could", "may", "might", "must", "ought", "go", "went", "gone", "going",
    "goes", "come", "came", "coming", "comes", "look", "looked", "looking", "looks", "make", "made",
    "making", "makes", "take", "took", "taken", "taking", "takes", "get", "got", "gotten",
    "getting", "gets", "give", "gave", "given", "giving", "gives", "know", "knew", "known",
    "knowing", "knows", "think", "thought", "thinking", "thinks", "say", "said", "saying", "says",
    "tell", "told", "telling", "tells", "ask", "asked", "asking", "asks", "answer", "answered",
    "call", "called", "calling", "calls", "find", "found", "finding", "finds", "leave", "left",
    "leaving", "leaves", "put", "set", "keep", "kept", "keeping", "keeps", "let", "begin", "began",
    "begun", "start", "started", "starting", "starts", "stop", "stopped", "stopping", "stops",
    "turn", "turned", "turning", "turns", "walk", "walked", "walking", "walks", "run", "ran",
    "running", "runs", "move", "moved", "moving", "moves", "open", "opened", "opening", "opens",
    "close", "closed", "closing", "closes", "sit", "sat", "sitting", "sits", "stand", "stood",
    "standing", "stands", "lie", "lay", "lying", "lies", "hold", "held", "holding", "holds",
    "bring", "brought", "bringing", "brings", "carry", "carried", "carrying", "carries", "follow",
    "followed", "following", "follows", "show", "showed", "shown", "showing", "shows", "hear",
    "heard", "hearing", "hears", "listen", "listened", "listening", "listens", "watch", "watched",
    "watching", "watches", "feel", "felt", "feeling", "feels", "touch", "touched", "touching",
    "touches", "smile", "smiled", "smiling", "smiles", "laugh", "laughed", "laughing", "laughs",
    "cry", "cried", "crying", "cries", "speak", "spoke", "spoken", "speaking", "speaks", "talk",
    "talked", "talking", "talks", "read", "reading", "reads", "write", "wrote", "written",
    "writing", "writes", "eat", "ate", "eaten", "eating", "eats", "drink", "drank", "drinking",
    "drinks", "sleep", "slept", "sleeping", "sleeps", "wake", "woke", "woken", "waking", "wakes",
    "dream", "dreamed", "dreaming", "dreams", "live", "lived", "living", "lives", "die", "died",
    "dying", "dies", "kill", "killed", "killing", "kills", "help", "helped", "helping", "helps",
    "try", "tried", "trying", "tries", "want", "wanted", "wanting", "wants", "need", "needed",
    "needing", "needs", "wish", "wished", "wishing", "wishes", "hope", "hoped", "hoping", "hopes",
    "love", "loved", "loving", "loves", "hate", "hated", "hating", "hates", "see", "saw", "seen",
    "seeing", "sees", "seem", "seemed", "seeming", "seems", "appear", "appeared", "appearing",
    "appears", "happen", "happened", "happening", "happens", "become", "became", "becoming",
    "becomes", "change", "changed", "changing", "changes", "grow", "grew", "grown", "growing",
    "grows", "fall", "fell", "fallen", "falling", "falls", "rise", "rose", "risen", "rising",
    "rises", "reach", "reached", "reaching", "reaches", "pull", "pulled", "pulling", "pulls",
    "push", "pushed", "pushing", "pushes", "throw", "threw", "thrown", "throwing", "throws",
    "catch", "caught", "catching", "catches", "break", "broke", "broken", "breaking", "breaks",
    "build", "built", "building", "builds", "send", "sent", "sending", "sends", "pay", "paid",
    "paying", "pays", "buy", "bought", "buying", "buys", "sell", "sold", "selling", "sells", "meet",
    "met", "meeting", "meets", "wait", "waited", "waiting", "waits", "stay", "stayed", "staying",
    "stays", "remain", "remained", "remaining", "remains", "pass", "passed", "passing", "passes",
    "miss", "missed", "missing", "misses", "lose", "lost", "losing", "loses", "win", "won",
    "winning", "wins", "play", "played", "playing", "plays", "work", "worked", "working", "works",
    "learn", "learned", "learning", "learns", "teach", "taught", "teaching", "teaches",
    "understand", "understood", "understanding", "understands", "believe", "believed", "believing",
    "believes", "remember", "remembered", "remembering", "remembers", "forget", "forgot",
    "forgotten", "forgetting", "forgets", "wonder", "wondered", "wondering", "wonders", "notice",
    "noticed", "noticing", "notices", "realize", "realized", "realizing", "realizes", "realise",
    "realised", "realising", "realises", "decide", "decided", "deciding", "decides", "expect",
    "expected", "expecting", "expects", "imagine", "imagined", "imagining", "imagines", "suppose",
    "supposed", "supposing", "supposes", "guess", "guessed", "guessing", "guesses", "shake",
    "shook", "shaken", "nod", "nodded", "shrug", "shrugged", "whisper", "whispered", "shout",
    "shouted", "stare", "stared", "glance", "glanced", "glances", "breathe", "breathed", "breath",
    "sigh", "sighed", "man", "woman", "men", "women", "boy", "girl", "boys", "girls", "child",
    "children", "people", "person", "family", "families", "friend", "friends", "mother", "father",
    "brother", "sister", "brothers", "sisters", "son", "daughter", "sons", "daughters", "husband",
    "wife", "baby", "hand", "hands", "eye", "eyes", "face", "faces", "head", "heads", "hair",
    "mouth", "arm", "arms", "leg", "legs", "foot", "feet", "finger", "fingers", "shoulder",
    "shoulders", "heart", "mind", "body", "voice", "voices", "word", "words", "name", "names",
    "time", "times", "year", "years", "day", "days", "night", "nights", "morning", "evening",
    "afternoon", "week", "weeks", "month", "months", "hour", "hours", "minute", "minutes", "moment",
    "moments", "second", "seconds", "world", "life", "death", "house", "houses", "home", "room",
    "rooms", "door", "doors", "window", "windows", "wall", "walls", "floor", "table", "chair",
    "bed", "kitchen", "street", "streets", "road", "roads", "city", "cities", "town", "towns",
    "country", "place", "places", "way", "ways", "thing", "things", "water", "fire", "earth", "air",
    "light", "lights", "dark", "darkness", "shadow", "shadows", "sun", "moon", "star", "stars",
    "sky", "rain", "wind", "snow", "tree", "trees", "grass", "flower", "flowers", "stone", "stones",
    "rock", "rocks", "river", "sea", "ocean", "mountain", "mountains", "hill", "hills", "field",
    "fields", "forest", "food", "bread", "meat", "wine", "tea", "coffee", "milk", "paper", "book",
    "books", "letter", "letters", "story", "stories", "school", "church", "war", "peace", "money",
    "gold", "silver", "king", "queen", "god", "gods", "dog", "dogs", "cat", "cats", "horse",
    "horses", "bird", "birds", "fish", "car", "boat", "ship", "ships", "train", "job", "end",
    "beginning", "side", "sides", "top", "bottom", "front", "part", "parts", "piece", "pieces",
    "line", "lines", "point", "points", "question", "questions", "answers", "problem", "problems",
    "idea", "ideas", "truth", "fact", "facts", "reason", "reasons", "case", "matter", "kind",
    "sort", "number", "numbers", "group", "course", "state", "power", "order", "army", "battle",
    "blood", "bone", "bones", "skin", "tear", "tears", "fear", "anger", "joy", "pain", "sound",
    "sounds", "noise", "silence", "music", "song", "songs", "color", "colour", "shape", "size",
    "smell", "taste", "step", "steps", "ground", "edge", "corner", "middle", "center", "centre",
    "distance", "direction", "good", "bad", "new", "old", "young", "big", "small", "large", "long",
    "short", "high", "low", "tall", "deep", "wide", "narrow", "thick", "thin", "heavy", "strong",
    "weak", "fast", "slow", "quick", "hot", "cold", "warm", "cool", "wet", "dry", "hard", "soft",
    "easy", "difficult", "early", "late", "right", "wrong", "true", "false", "real", "full",
    "empty", "happy", "sad", "angry", "afraid", "tired", "hungry", "thirsty", "sick", "dead",
    "alive", "rich", "poor", "beautiful", "pretty", "ugly", "clean", "dirty", "quiet", "loud",
    "bright", "pale", "white", "black", "red", "blue", "green", "yellow", "brown", "grey", "gray",
    "first", "last", "next", "near", "far", "distant", "different", "better", "best", "worse",
    "worst", "sure", "certain", "ready", "able", "free", "safe", "dangerous", "strange", "familiar",
    "important", "possible", "impossible",
};

// A word of the list, and the word that stands a second time right after it in the filter's table.
struct RepeatedRow {
  // The anchor: it must equal an entry of `kCommonWords` byte for byte, and that entry must occur
  // there exactly once, or the table no longer comes out at its fixed size.
  std::string_view after;
  // This word also has its ordinary place in `kCommonWords`; the row made from it here is the
  // second one.
  std::string_view word;
};

// "nor" shows the effect: it is at index 6 of the list, among the first conjunctions, and
// "neither" is at index 61. In the filter's table "nor" stays at 6 and appears again at 62, which
// moves "than" from 62 to 63 and everything after it by one. Each later anchor shifts the rest by
// one more, five in all by the end. A new pair needs the array size here raised, and the table's
// size follows by itself.
constexpr std::array<RepeatedRow, 5> kRepeatedRows{{
    {"neither", "nor"}, {"same", "such"}, {"ground", "floor"}, {"small", "little"}, {"near", "close"}}};

// Copies the list in order and slips each repeated word in directly behind its anchor. The result
// size is the sum of both arrays, 1,036 + 5 = 1,041, so it is right only when each pair is used
// exactly once. Every word is compared with all five pairs, which costs nothing at run time
// because the one call initialises a constexpr variable.
constexpr std::array<std::string_view, kCommonWords.size() + kRepeatedRows.size()> filter_table() {
  // The braces start all rows as empty views. A constexpr function needs defined values here, and
  // a row that is never written stays empty, which is how a shortfall shows up at the end of the
  // table.
  std::array<std::string_view, kCommonWords.size() + kRepeatedRows.size()> rows{};
  // The next free row. It runs ahead of the position in `kCommonWords` by the number of repeats
  // placed so far, so the two cannot share one index.
  std::size_t at = 0;
  for (auto word : kCommonWords) {
    rows[at++] = word;
    // The loop does not stop at a match, so two pairs with the same anchor would both be placed,
    // in the order they have in `kRepeatedRows`. Only words from the list are tested as anchors: a
    // repeated word that has just been placed does not set off another one.
    for (const auto& repeat : kRepeatedRows)
      if (repeat.after == word) rows[at++] = repeat.word;
  }
  // When each anchor was met once, `at` is now 1,041 and no row is left empty.
  return rows;
}

// Being constexpr, this makes the compiler run the whole build of the table. An anchor that occurs
// twice in the list would push a write past row 1,040, and that is an error in a constant
// expression, so it stops the build.
constexpr auto kCommonEnglishWords = filter_table();
// Guards against a table that came out short. If "neither" were respelled in the list, its pair
// would match nothing, the rows would end one early, and the last one would be empty instead of
// "impossible". The same happens when the list has fewer words than its stated size. Whoever puts
// a new word at the very end of the list has to change the word named here too.
static_assert(kCommonEnglishWords.back() == "impossible" && !kCommonEnglishWords.back().empty());

}  // namespace

// Gives the 1,036 words without the repeats. The span points at a constant with static storage, so
// callers may keep it for the life of the program.
std::span<const std::string_view> common_words() { return kCommonWords; }

// Gives the 1,041 rows, also from static storage. Asking whether a word is present has the same
// answer in both spans, but counts and positions differ: five words are met twice here, and rows
// after "neither" no longer line up with `common_words`. Code that needs each word once should
// take the other span.
std::span<const std::string_view> common_english_words() { return kCommonEnglishWords; }

}  // namespace sorvel::domain

// The common English words that never count as a book's frequent words, in groups: articles,
// conjunctions and prepositions; adverbs; pronouns and determiners; the forms of "be", "have" and
// "do"; common verbs with their inflected forms (both spellings of "realize"); everyday nouns;
// common adjectives and colours. A few words stand in two groups.
#include <array>
#include <string_view>

#include "src/domain/writing_desk/frequent_words.hpp"

namespace sorvel::domain {

namespace {

constexpr std::array<std::string_view, 1041> kCommonEnglishWords{
    // Articles, conjunctions and prepositions
    "a", "an", "the", "and", "or", "but", "nor", "so", "yet", "for", "of", "in", "on", "at", "to", "from",
    "by", "with", "without", "within", "into", "onto", "upon", "about", "above", "across", "after", "against",
    "along", "amid", "among", "around", "as", "before", "behind", "below", "beneath", "beside", "besides",
    "between", "beyond", "despite", "down", "during", "except", "inside", "like", "near", "off", "out",
    "outside", "over", "past", "since", "than", "through", "throughout", "till", "toward", "towards", "under",
    "underneath", "unlike", "until", "up", "via", "although", "because", "if", "unless", "whether", "while",
    "whereas", "though", "once", "lest",
    // Adverbs
    "here", "there", "now", "then", "soon", "never", "always", "often", "sometimes", "usually", "seldom",
    "rarely", "again", "already", "also", "even", "ever", "still", "just", "only", "quite", "rather", "very",
    "too", "really", "perhaps", "maybe", "yes", "no", "not", "away", "back", "forward", "ahead", "together",
    "apart", "alone", "instead", "anyway", "however", "therefore", "thus", "hence", "indeed", "otherwise",
    "meanwhile", "moreover", "nevertheless", "nonetheless", "furthermore", "neither", "nor", "either", "else",
    "elsewhere", "everywhere", "somewhere", "anywhere", "nowhere", "today", "tonight", "tomorrow",
    "yesterday", "later", "early", "late", "ago", "recently", "suddenly", "quickly", "slowly", "quietly",
    "softly", "gently", "finally", "nearly", "hardly", "barely", "simply", "certainly", "probably", "surely",
    "clearly", "exactly", "especially", "mostly", "almost",
    // Pronouns and determiners
    "i", "you", "he", "she", "it", "we", "they", "me", "him", "her", "us", "them", "my", "your", "his", "its",
    "our", "their", "mine", "yours", "hers", "ours", "theirs", "myself", "yourself", "himself", "herself",
    "itself", "ourselves", "yourselves", "themselves", "this", "that", "these", "those", "which", "what",
    "who", "whom", "whose", "whoever", "whatever", "whichever", "all", "any", "some", "each", "every", "both",
    "few", "many", "much", "more", "most", "less", "least", "several", "such", "other", "another", "own",
    "none", "nothing", "something", "anything", "everything", "someone", "anyone", "everyone", "somebody",
    "anybody", "everybody", "nobody", "little",
    // Be, have and do
    "be", "am", "is", "are", "was", "were", "been", "being", "have", "has", "had", "having", "do", "does",
    "did", "done", "doing",
    // Common verbs
    "go", "went", "gone", "going", "goes", "come", "came", "coming", "comes", "get", "got", "gotten",
    "getting", "gets", "make", "made", "making", "makes", "take", "took", "taken", "taking", "takes", "see",
    "saw", "seen", "seeing", "sees", "know", "knew", "known", "knowing", "knows", "think", "thought",
    "thinking", "thinks", "say", "said", "saying", "says", "tell", "told", "telling", "tells", "give", "gave",
    "given", "giving", "gives", "find", "found", "finding", "finds", "look", "looked", "looking", "looks",
    "want", "wanted", "wanting", "wants", "use", "used", "using", "uses", "work", "worked", "working",
    "works", "call", "called", "calling", "calls", "try", "tried", "trying", "tries", "ask", "asked",
    "asking", "asks", "need", "needed", "needing", "needs", "feel", "felt", "feeling", "feels", "become",
    "became", "becoming", "becomes", "leave", "left", "leaving", "leaves", "put", "putting", "puts", "mean",
    "meant", "meaning", "means", "keep", "kept", "keeping", "keeps", "let", "letting", "lets", "begin",
    "began", "begun", "beginning", "begins", "seem", "seemed", "seeming", "seems", "help", "helped",
    "helping", "helps", "talk", "talked", "talking", "talks", "turn", "turned", "turning", "turns", "start",
    "started", "starting", "starts", "show", "showed", "shown", "showing", "shows", "hear", "heard",
    "hearing", "hears", "play", "played", "playing", "plays", "run", "ran", "running", "runs", "move",
    "moved", "moving", "moves", "live", "lived", "living", "lives", "believe", "believed", "believing",
    "believes", "hold", "held", "holding", "holds", "bring", "brought", "bringing", "brings", "happen",
    "happened", "happening", "happens", "write", "wrote", "written", "writing", "writes", "sit", "sat",
    "sitting", "sits", "stand", "stood", "standing", "stands", "lose", "lost", "losing", "loses", "pay",
    "paid", "paying", "pays", "meet", "met", "meeting", "meets", "learn", "learned", "learning", "learns",
    "change", "changed", "changing", "changes", "lead", "led", "leading", "leads", "understand", "understood",
    "understanding", "understands", "watch", "watched", "watching", "watches", "follow", "followed",
    "following", "follows", "stop", "stopped", "stopping", "stops", "speak", "spoke", "spoken", "speaking",
    "speaks", "read", "reading", "reads", "spend", "spent", "spending", "spends", "grow", "grew", "grown",
    "growing", "grows", "open", "opened", "opening", "opens", "walk", "walked", "walking", "walks", "win",
    "won", "winning", "wins", "offer", "offered", "offering", "offers", "remember", "remembered",
    "remembering", "remembers", "love", "loved", "loving", "loves", "consider", "considered", "considering",
    "considers", "appear", "appeared", "appearing", "appears", "buy", "bought", "buying", "buys", "wait",
    "waited", "waiting", "waits", "die", "died", "dying", "dies", "send", "sent", "sending", "sends", "build",
    "built", "building", "builds", "stay", "stayed", "staying", "stays", "fall", "fell", "fallen", "falling",
    "falls", "cut", "cutting", "cuts", "reach", "reached", "reaching", "reaches", "kill", "killed", "killing",
    "kills", "raise", "raised", "raising", "raises", "pass", "passed", "passing", "passes", "sell", "sold",
    "selling", "sells", "decide", "decided", "deciding", "decides", "return", "returned", "returning",
    "returns", "explain", "explained", "explaining", "explains", "hope", "hoped", "hoping", "hopes", "carry",
    "carried", "carrying", "carries", "break", "broke", "broken", "breaking", "breaks", "eat", "ate", "eaten",
    "eating", "eats", "drink", "drank", "drunk", "drinking", "drinks", "sleep", "slept", "sleeping", "sleeps",
    "wake", "woke", "woken", "waking", "wakes", "close", "closed", "closing", "closes", "smile", "smiled",
    "smiling", "smiles", "laugh", "laughed", "laughing", "laughs", "cry", "cried", "crying", "cries", "fly",
    "flew", "flown", "flying", "flies", "throw", "threw", "thrown", "throwing", "throws", "catch", "caught",
    "catching", "catches", "drive", "drove", "driven", "driving", "drives", "wear", "wore", "worn", "wearing",
    "wears", "sing", "sang", "sung", "singing", "sings", "forget", "forgot", "forgotten", "forgetting",
    "forgets", "choose", "chose", "chosen", "choosing", "chooses", "fight", "fought", "fighting", "fights",
    "teach", "taught", "teaching", "teaches", "pull", "pulled", "pulling", "pulls", "push", "pushed",
    "pushing", "pushes", "shut", "shutting", "shuts", "realize", "realized", "realizing", "realizes",
    "realise", "realised", "realising", "realises",
    // Everyday nouns
    "man", "men", "woman", "women", "child", "children", "boy", "girl", "person", "people", "friend",
    "mother", "father", "brother", "sister", "son", "daughter", "husband", "wife", "family", "baby", "king",
    "queen", "doctor", "teacher", "soldier", "army", "horse", "dog", "cat", "bird", "animal", "hand", "hands",
    "eye", "eyes", "head", "face", "hair", "arm", "arms", "leg", "legs", "foot", "feet", "heart", "body",
    "mouth", "nose", "ear", "lip", "lips", "finger", "fingers", "shoulder", "neck", "skin", "blood", "voice",
    "time", "year", "years", "day", "days", "night", "morning", "evening", "afternoon", "week", "month",
    "hour", "minute", "moment", "winter", "summer", "spring", "autumn", "age", "life", "death", "world",
    "home", "house", "room", "door", "window", "wall", "floor", "roof", "kitchen", "bed", "table", "chair",
    "hall", "gate", "corner", "glass", "cup", "knife", "coat", "dress", "shoes", "hat", "bedroom", "stairs",
    "garden", "street", "road", "city", "town", "village", "country", "place", "school", "church", "office",
    "shop", "market", "car", "train", "ship", "boat", "bridge", "floor", "field", "farm", "river", "sea",
    "lake", "mountain", "hill", "forest", "tree", "trees", "grass", "flower", "flowers", "sun", "moon",
    "star", "stars", "sky", "rain", "snow", "wind", "fire", "water", "earth", "stone", "rock", "air", "light",
    "ground", "island", "beach", "food", "bread", "meat", "fish", "egg", "milk", "tea", "coffee", "wine",
    "apple", "cake", "dinner", "breakfast", "lunch", "salt", "sugar", "word", "words", "name", "story",
    "book", "letter", "paper", "money", "war", "peace", "power", "truth", "fear", "thing", "things", "way",
    "idea", "problem", "reason", "question", "answer", "part", "side", "end", "point", "fact", "case", "kind",
    "sort", "matter", "job", "game", "music", "picture", "sound", "silence", "dream", "memory", "mind",
    "soul", "god",
    // Adjectives and colours
    "good", "better", "best", "bad", "worse", "worst", "new", "old", "young", "great", "big", "small",
    "large", "long", "short", "high", "low", "right", "wrong", "true", "false", "real", "sure", "full",
    "empty", "hot", "cold", "warm", "cool", "dry", "wet", "hard", "soft", "easy", "difficult", "strong",
    "weak", "rich", "poor", "happy", "sad", "cruel", "dear", "fine", "free", "safe", "clear", "dark",
    "bright", "quiet", "loud", "fast", "slow", "heavy", "thin", "thick", "deep", "wide", "narrow", "close",
    "far", "whole", "main", "same", "different", "important", "public", "private", "certain", "strange",
    "familiar", "simple", "beautiful", "ugly", "pretty", "clean", "dirty", "sick", "dead", "alive", "ready",
    "busy", "tired", "hungry", "angry", "afraid", "brave", "proud", "lucky", "serious", "gentle", "wild",
    "wise", "foolish", "sweet", "bitter", "fair", "calm", "lovely", "red", "blue", "green", "yellow", "black",
    "white", "grey", "gray", "brown", "pink", "purple", "orange", "golden", "silver", "such", "little",
    "possible", "impossible"};

}  // namespace

std::span<const std::string_view> common_english_words() { return kCommonEnglishWords; }

}  // namespace sorvel::domain

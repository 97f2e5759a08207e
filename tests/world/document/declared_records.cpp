/*
 * Walks a type description from its root and flattens it into a JSON table in which types refer to
 * each other by short ids instead of nesting. `id` hands out a name and `describe` builds the
 * entry; the two call each other through fields, elements and alternatives until no new
 * description turns up. Both work on the same map of known ids and the same growing table, which
 * is complete once the outermost `id` call returns.
 */
#include "tests/world/document/declared_records.hpp"

#include <map>
#include <string>

namespace sorvel::model::testing {
namespace {

namespace j = sorvel::json;

class Dumper {
 public:
  j::Object types;

  // The address of the description is its identity: a second visit returns the name already given,
  // a first one gets `t` plus the number of types known so far. The root is thus `t0` and the next
  // type reached `t1`.
  std::string id(const j::TypeOps& t) {
    if (auto found = ids_.find(&t); found != ids_.end()) return found->second;
    const std::string name = "t" + std::to_string(ids_.size());
    // The name must be recorded before `describe` runs: a record that reaches itself through a
    // list then finds its own id above instead of recursing without end.
    ids_.emplace(&t, name);
    types.insert_or_assign(name, j::Value());  // held before the walk, for recursive records
    types.insert_or_assign(name, describe(t));
    return name;
  }

 private:
  std::map<const j::TypeOps*, std::string> ids_;

  static j::Value words(const std::string_view* w, std::uint32_t n) {
    j::Array out;
    for (std::uint32_t i = 0; i < n; ++i) out.emplace_back(std::string(w[i]));
    return j::Value(std::move(out));
  }

  static const char* presence(j::Presence p) {
    switch (p) {
      case j::Presence::Required:
        return "required";
      case j::Presence::Optional:
        return "optional";
      case j::Presence::Defaulted:
        return "defaulted";
      case j::Presence::OptionalDefaulted:
        return "optional_defaulted";
      case j::Presence::Flatten:
        return "flatten";
      // `Auto` has no word of its own in the table and is listed as required.
      case j::Presence::Auto:
        break;
    }
    return "required";
  }

  j::Value record(const j::RecordInfo& r) {
    j::Array fields;
    bool flattened = false;
    for (std::uint32_t i = 0; i < r.count; ++i) {
      const j::Field& f = r.fields[i];
      // One flattened field at any position makes `positional` false for the whole record, so this
      // is gathered over the loop and combined with the record's own option afterwards.
      flattened = flattened || f.presence == j::Presence::Flatten;
      fields.emplace_back(j::Object{{"key", j::Value(std::string(f.key))},
                                    {"presence", j::Value(presence(f.presence))},
                                    {"type", j::Value(id(*f.type))}});
    }
    return j::Value(j::Object{{"t", j::Value("record")},
                              {"name", j::Value(std::string(r.name))},
                              {"refuse", j::Value(r.options.refuse_unknown)},
                              {"positional", j::Value(!r.options.no_positional && !flattened)},
                              {"fields", j::Value(std::move(fields))}});
  }

  j::Value describe(const j::TypeOps& t) {
    auto simple = [](const char* kind) { return j::Value(j::Object{{"t", j::Value(kind)}}); };
    auto holder = [&](const char* kind) {
      return j::Value(j::Object{{"t", j::Value(kind)}, {"e", j::Value(id(*t.elem))}});
    };
    switch (t.tag) {
      case j::TypeTag::Bool:
        return simple("bool");
      case j::TypeTag::String:
      case j::TypeTag::PathString:
        return simple("text");
      case j::TypeTag::Any:
        return simple("any");
      case j::TypeTag::Optional:
        return holder("opt");
      case j::TypeTag::List:
        return holder("list");
      case j::TypeTag::Map:
        return holder("map");
      case j::TypeTag::Array: {
        j::Value out = holder("array");
        out.as_object().insert_or_assign("n", j::Value(static_cast<unsigned>(t.fixed)));
        return out;
      }
      case j::TypeTag::Record:
        return record(*static_cast<const j::RecordInfo*>(t.info));
      case j::TypeTag::Enum: {
        const auto& e = *static_cast<const j::EnumInfo*>(t.info);
        return j::Value(j::Object{{"t", j::Value("enum")}, {"words", words(e.words, e.count)}});
      }
      case j::TypeTag::Tagged:
      case j::TypeTag::Untagged: {
        j::Array alts;
        for (std::uint32_t i = 0; i < t.alternative_count; ++i) alts.emplace_back(id(*t.alternatives[i]));
        // Untagged choices return before `info` is read as a `TaggedInfo`, a cast that holds for
        // the tagged case.
        if (t.tag == j::TypeTag::Untagged)
          return j::Value(j::Object{{"t", j::Value("untagged")}, {"alts", j::Value(std::move(alts))}});
        const auto& ti = *static_cast<const j::TaggedInfo*>(t.info);
        return j::Value(j::Object{{"t", j::Value("tagged")},
                                  {"tag", j::Value(std::string(ti.tag))},
                                  {"words", words(ti.words, ti.count)},
                                  {"alts", j::Value(std::move(alts))}});
      }
      case j::TypeTag::Custom: {
        const auto& ci = *static_cast<const j::CustomInfo*>(t.info);
        return j::Value(j::Object{{"t", j::Value("custom")},
                                  {"reporting", j::Value(ci.read_reporting != nullptr)},
                                  {"written_as", ci.written_as ? j::Value(id(*ci.written_as)) : j::Value()}});
      }
      // Tags without a case above are listed as numbers, so a new kind of type that is not one
      // needs its own case.
      default:
        return simple("num");
    }
  }
};

}  // namespace

json::Value declared_records(const json::TypeOps& root) {
  Dumper d;
  // The walk has to finish before the table is moved out below, since it fills `types` as it goes.
  const std::string root_id = d.id(root);
  return json::Value(
      json::Object{{"root", json::Value(root_id)}, {"types", json::Value(std::move(d.types))}});
}

}  // namespace sorvel::model::testing

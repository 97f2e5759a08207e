// Plain-print speech bubbles on the writer's layer: the text inside a filled bubble takes a dark
// or light colour by the bubble's luminance, and a message taller than an empty page starts
// where it stands and runs over the pages.
#include <gtest/gtest.h>

#include "src/export/print/blocks/plain/conversation_block.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {
namespace {

double operand(const pdfwriter::ContentOperation& op, std::size_t i) {
  const auto& value = op.operands.at(i);
  if (const auto* real = std::get_if<double>(&value.value)) return *real;
  return static_cast<double>(std::get<std::int64_t>(value.value));
}

class ConversationBubbles : public ::testing::Test {
 protected:
  model::StyleProfile style;
  fonts::FontTable fonts;  // none loaded
  std::unique_ptr<PdfWriterContext> context =
      make_writer_context("t", ContextGeometry{152.4f, 228.6f, 20, 20, 22, 15, 0}, style, fonts);
};

model::TextConversation one_message(std::string text, bool protagonist, std::optional<std::string> colour) {
  model::TextMessage message;
  message.sender = "Ilse";
  message.text = std::move(text);
  message.is_protagonist = protagonist;
  model::TextConversation talk;
  talk.messages = {message};
  (protagonist ? talk.protagonist_bubble_color : talk.other_bubble_color) = std::move(colour);
  return talk;
}

TEST_F(ConversationBubbles, TextInAFilledBubbleTakesTheColourItsLuminanceCalls) {
  const std::array<double, 3> dark{33 / 255.0, 26 / 255.0, 18 / 255.0},
      light{243 / 255.0, 236 / 255.0, 221 / 255.0};
  struct Case {
    std::optional<std::string> colour;
    bool protagonist;
    std::array<double, 3> text;
  };
  for (const auto& c : std::vector<Case>{{"#ffffff", false, dark},
                                         {"#101010", false, light},
                                         {std::nullopt, true, light},     // (166, 58, 43)
                                         {std::nullopt, false, dark}}) {  // (232, 226, 214)
    SCOPED_TRACE(c.colour.value_or("default"));
    auto& layer = context->current_layer();
    const std::size_t before = layer.operation_count();
    draw_conversation_block(*context, one_message("Lanterns lit", c.protagonist, c.colour), 10);
    // The fill colour in force when the message's line is written, after the name's.
    std::size_t texts = 0, colour_at = 0;
    for (std::size_t i = before; i < layer.operations.size(); ++i) {
      const auto& op = layer.operations[i].op;
      if (op == "rg") colour_at = i;
      if ((op == "Tj" || op == "TJ") && ++texts == 2) break;
    }
    ASSERT_EQ(texts, 2u) << "the name and one line";
    ASSERT_GT(colour_at, before);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(operand(layer.operations[colour_at], k), c.text[k], 1e-3);
  }
}

TEST_F(ConversationBubbles, AMessageTallerThanAnEmptyPageStartsWhereItStands) {
  std::string text;
  for (int i = 0; i < 1500; ++i) text += "tide ";
  context->cursor_y_mm -= 40;
  const pdfwriter::PdfLayerRef first_page = context->layer_ref();
  const std::size_t first_page_ops = context->current_layer().operation_count();
  draw_conversation_block(*context, one_message(text, false, std::nullopt), 10);
  EXPECT_GT(context->page_count, 1u) << "its lines run over onto the next pages";
  // The name and the bubble went on the page it started on.
  const auto& first = *pdfwriter::layer_record(*context->document, first_page);
  std::size_t texts = 0, painted = 0;
  for (std::size_t i = first_page_ops; i < first.operations.size(); ++i) {
    texts += first.operations[i].op == "Tj" || first.operations[i].op == "TJ";
    painted += first.operations[i].op == "b";
  }
  EXPECT_GE(texts, 2u);
  EXPECT_EQ(painted, 1u);
}

}  // namespace
}  // namespace sorvel::print

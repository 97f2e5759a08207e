/*
 * Holds the compiled-in prices in three layers: bands of page counts, a pair of band lists for
 * regular and large trims in each currency, and sets A to H for the combinations of channel,
 * binding and paper. `rate_set` picks a set, `bands_for` finds the currency's entry and one of its
 * lists, and `print_unit_cost` tests the bands by page count. A missing currency or an empty list
 * ends as `kNoPublishedRate`, and a page count outside the bands as `kPageCountUnpriced`.
 */
#include "src/domain/print_checks/rates/rate_tables.hpp"

namespace sorvel::domain::rates {

namespace {

// Two bands per cell where the service prices short books flat: {first, last, fixed, per page}.
#define SORVEL_TWO_BANDS(name, lo, hi, flat, lo2, fixed, per) \
  constexpr CostBand name[] = {{lo, hi, flat, 0}, {lo2, 828, fixed, per}};

// Set A: KDP paperback on groundwood.
SORVEL_TWO_BANDS(a_usd_r, 24, 112, 2.23, 114, 1, 0.0114)
SORVEL_TWO_BANDS(a_usd_l, 24, 112, 2.75, 114, 1, 0.0162)
SORVEL_TWO_BANDS(a_cad_r, 24, 112, 2.9, 114, 1.26, 0.0152)
SORVEL_TWO_BANDS(a_cad_l, 24, 112, 3.42, 114, 1.26, 0.02)
SORVEL_TWO_BANDS(a_gbp_r, 24, 112, 1.88, 114, 0.85, 0.0095)
SORVEL_TWO_BANDS(a_gbp_l, 24, 112, 2.08, 114, 0.85, 0.0114)
SORVEL_TWO_BANDS(a_eur_r, 24, 112, 1.98, 114, 0.75, 0.0114)
SORVEL_TWO_BANDS(a_eur_l, 24, 112, 2.39, 114, 0.75, 0.0152)
SORVEL_TWO_BANDS(a_pln_r, 24, 112, 9.26, 114, 3.51, 0.0532)
SORVEL_TWO_BANDS(a_pln_l, 24, 112, 11.21, 114, 3.51, 0.0713)
SORVEL_TWO_BANDS(a_sek_r, 24, 112, 22.12, 114, 8.37, 0.1273)
SORVEL_TWO_BANDS(a_sek_l, 24, 112, 26.74, 114, 8.37, 0.1701)
SORVEL_TWO_BANDS(a_aud_r, 24, 112, 4.62, 114, 2.42, 0.0209)
SORVEL_TWO_BANDS(a_aud_l, 24, 112, 5.14, 114, 2.42, 0.0257)
SORVEL_TWO_BANDS(a_jpy_r, 24, 112, 411.2, 114, 206, 1.9)
SORVEL_TWO_BANDS(a_jpy_l, 24, 112, 513.8, 114, 206, 2.85)

// Set B: KDP paperback on white or cream. 110 pages lie in both bands (AUD's first ends at 108).
SORVEL_TWO_BANDS(b_usd_r, 24, 110, 2.3, 110, 1, 0.012)
SORVEL_TWO_BANDS(b_usd_l, 24, 110, 2.84, 110, 1, 0.017)
SORVEL_TWO_BANDS(b_cad_r, 24, 110, 2.99, 110, 1.26, 0.016)
SORVEL_TWO_BANDS(b_cad_l, 24, 110, 3.53, 110, 1.26, 0.021)
SORVEL_TWO_BANDS(b_gbp_r, 24, 110, 1.93, 110, 0.85, 0.01)
SORVEL_TWO_BANDS(b_gbp_l, 24, 110, 2.15, 110, 0.85, 0.012)
SORVEL_TWO_BANDS(b_eur_r, 24, 110, 2.05, 110, 0.75, 0.012)
SORVEL_TWO_BANDS(b_eur_l, 24, 110, 2.48, 110, 0.75, 0.016)
SORVEL_TWO_BANDS(b_pln_r, 24, 110, 9.58, 110, 3.51, 0.056)
SORVEL_TWO_BANDS(b_pln_l, 24, 110, 11.61, 110, 3.51, 0.075)
SORVEL_TWO_BANDS(b_sek_r, 24, 110, 22.84, 110, 8.37, 0.134)
SORVEL_TWO_BANDS(b_sek_l, 24, 110, 27.67, 110, 8.37, 0.179)
SORVEL_TWO_BANDS(b_aud_r, 24, 108, 4.74, 110, 2.42, 0.022)
SORVEL_TWO_BANDS(b_aud_l, 24, 108, 5.28, 110, 2.42, 0.027)
SORVEL_TWO_BANDS(b_jpy_r, 24, 110, 422, 110, 206, 2)
SORVEL_TWO_BANDS(b_jpy_l, 24, 110, 530, 110, 206, 3)

// Set C: KDP paperback on premium colour.
SORVEL_TWO_BANDS(c_usd_r, 24, 40, 3.6, 42, 1, 0.065)
SORVEL_TWO_BANDS(c_usd_l, 24, 40, 4.2, 42, 1, 0.08)
SORVEL_TWO_BANDS(c_cad_r, 24, 40, 4.66, 42, 1.26, 0.085)
SORVEL_TWO_BANDS(c_cad_l, 24, 40, 5.26, 42, 1.26, 0.1)
SORVEL_TWO_BANDS(c_gbp_r, 24, 40, 2.59, 42, 0.85, 0.0435)
SORVEL_TWO_BANDS(c_gbp_l, 24, 40, 3.24, 42, 0.85, 0.0598)
SORVEL_TWO_BANDS(c_eur_r, 24, 40, 2.85, 42, 0.75, 0.0525)
SORVEL_TWO_BANDS(c_eur_l, 24, 40, 3.61, 42, 0.75, 0.0715)
SORVEL_TWO_BANDS(c_pln_r, 24, 40, 12.86, 42, 3.51, 0.267)
SORVEL_TWO_BANDS(c_pln_l, 24, 40, 15.32, 42, 3.51, 0.337)
SORVEL_TWO_BANDS(c_sek_r, 24, 40, 30.65, 42, 8.37, 0.636)
SORVEL_TWO_BANDS(c_sek_l, 24, 40, 36.51, 42, 8.37, 0.804)
SORVEL_TWO_BANDS(c_aud_r, 24, 40, 5.82, 42, 2.42, 0.085)
SORVEL_TWO_BANDS(c_aud_l, 24, 40, 6.42, 42, 2.42, 0.1)
SORVEL_TWO_BANDS(c_jpy_r, 24, 40, 475, 42, 206, 4)
SORVEL_TWO_BANDS(c_jpy_l, 24, 40, 475, 42, 206, 5)

#undef SORVEL_TWO_BANDS

// Set D: KDP hardback on white or cream.
constexpr CostBand d_usd_r[] = {{75, 108, 6.8, 0}, {110, 550, 5.65, 0.012}};
// Up to 108 pages the price is flat; from 110 it is the fixed part plus the pages: 200 pages cost
// 5.65 + 200 x 0.017 = 9.05. A count of 109, or one below 75, lies in no band and is left
// unpriced.
constexpr CostBand d_usd_l[] = {{75, 108, 7.49, 0}, {110, 550, 5.65, 0.017}};
// The bands of this set never overlap, so `kBandsDisagree` cannot arise from it. Keep that in mind
// when changing a band's ends.
constexpr CostBand d_gbp_r[] = {{75, 108, 5.23, 0}, {110, 550, 4.15, 0.01}};
constexpr CostBand d_gbp_l[] = {{75, 108, 5.45, 0}, {110, 550, 4.15, 0.012}};
// The first per-page price follows closely on the flat one: 110 pages cost 4.65 + 1.32 = 5.97,
// against 5.95 for 108.
constexpr CostBand d_eur_r[] = {{75, 108, 5.95, 0}, {110, 550, 4.65, 0.012}};
constexpr CostBand d_eur_l[] = {{75, 108, 6.35, 0}, {110, 550, 4.65, 0.016}};
// Regular and large trims share the fixed part of the second band and differ in the price per
// page.
constexpr CostBand d_pln_r[] = {{75, 108, 27.85, 0}, {110, 550, 20.34, 0.056}};
constexpr CostBand d_pln_l[] = {{75, 108, 29.87, 0}, {110, 550, 20.34, 0.075}};
constexpr CostBand d_sek_r[] = {{75, 108, 66.38, 0}, {110, 550, 48.49, 0.134}};
constexpr CostBand d_sek_l[] = {{75, 108, 71.21, 0}, {110, 550, 48.49, 0.179}};

// Set E: KDP hardback on premium colour.
constexpr CostBand e_usd_r[] = {{75, 550, 5.65, 0.065}};
constexpr CostBand e_usd_l[] = {{75, 550, 5.65, 0.08}};
constexpr CostBand e_gbp_r[] = {{75, 550, 4.15, 0.045}};
// The trim class changes the page price alone: 100 pages cost 10.15 here and 8.65 at a regular
// trim.
constexpr CostBand e_gbp_l[] = {{75, 550, 4.15, 0.06}};
constexpr CostBand e_eur_r[] = {{75, 550, 4.65, 0.057}};
constexpr CostBand e_eur_l[] = {{75, 550, 4.65, 0.072}};
constexpr CostBand e_pln_r[] = {{75, 550, 21.78, 0.267}};
constexpr CostBand e_pln_l[] = {{75, 550, 21.78, 0.337}};
constexpr CostBand e_sek_r[] = {{75, 550, 51.91, 0.636}};
constexpr CostBand e_sek_l[] = {{75, 550, 51.91, 0.804}};

// Sets F to H: IngramSpark paperback.
constexpr CostBand f_usd_r[] = {{18, 1200, 1.33, 0.0146}};
// In USD the fixed part rises with the trim as well: 200 pages cost 1.39 + 4.24 = 5.63, against
// 1.33 + 2.92 = 4.25 at a regular trim.
constexpr CostBand f_usd_l[] = {{18, 1200, 1.39, 0.0212}};
// In GBP, AUD and EUR both trim classes have the same fixed part.
constexpr CostBand f_gbp_r[] = {{18, 1200, 1.37, 0.0116}};
constexpr CostBand f_gbp_l[] = {{18, 1200, 1.37, 0.0196}};
// Page prices have four decimals, so a sum can fall between cents: 101 pages give 5.0048, which
// `round_money` turns into 5.00.
constexpr CostBand f_aud_r[] = {{18, 1200, 2.5, 0.0248}};
constexpr CostBand f_aud_l[] = {{18, 1200, 2.5, 0.0351}};
constexpr CostBand f_eur_r[] = {{18, 1200, 1.61, 0.0136}};
constexpr CostBand f_eur_l[] = {{18, 1200, 1.61, 0.0231}};
// The same prices as set F's regular USD list, but ending at 1050 pages: 1100 pages cost 17.39 on
// white and are unpriced on cream.
constexpr CostBand g_usd_r[] = {{18, 1050, 1.33, 0.0146}};
constexpr CostBand g_gbp_r[] = {{18, 1050, 1.37, 0.0116}};
// Ends sooner than sets F and G; the last priced count, 900 pages, costs 1.35 + 64.89 = 66.24.
constexpr CostBand h_usd_r[] = {{18, 900, 1.35, 0.0721}};
constexpr CostBand h_usd_l[] = {{18, 900, 1.41, 0.0946}};

// Stands in an entry for a trim class without prices. `bands_for` then returns an empty span, just
// as for a currency that is not listed.
constexpr std::span<const CostBand> none{};

// Entries are found by their currency, not by position, so their order is free. Each holds spans
// over the band arrays, which must therefore live as long as the program.
constexpr RateEntry a[] = {{PrintCurrency::USD, a_usd_r, a_usd_l}, {PrintCurrency::CAD, a_cad_r, a_cad_l},
                           {PrintCurrency::GBP, a_gbp_r, a_gbp_l}, {PrintCurrency::EUR, a_eur_r, a_eur_l},
                           {PrintCurrency::PLN, a_pln_r, a_pln_l}, {PrintCurrency::SEK, a_sek_r, a_sek_l},
                           {PrintCurrency::AUD, a_aud_r, a_aud_l}, {PrintCurrency::JPY, a_jpy_r, a_jpy_l}};
constexpr RateEntry b[] = {{PrintCurrency::USD, b_usd_r, b_usd_l}, {PrintCurrency::CAD, b_cad_r, b_cad_l},
                           {PrintCurrency::GBP, b_gbp_r, b_gbp_l}, {PrintCurrency::EUR, b_eur_r, b_eur_l},
                           {PrintCurrency::PLN, b_pln_r, b_pln_l}, {PrintCurrency::SEK, b_sek_r, b_sek_l},
                           {PrintCurrency::AUD, b_aud_r, b_aud_l}, {PrintCurrency::JPY, b_jpy_r, b_jpy_l}};
// The flat stretch is short here: a regular trim in USD costs 3.60 up to 40 pages and 1 + 42 x
// 0.065 = 3.73 at 42.
constexpr RateEntry c[] = {{PrintCurrency::USD, c_usd_r, c_usd_l}, {PrintCurrency::CAD, c_cad_r, c_cad_l},
                           {PrintCurrency::GBP, c_gbp_r, c_gbp_l}, {PrintCurrency::EUR, c_eur_r, c_eur_l},
                           {PrintCurrency::PLN, c_pln_r, c_pln_l}, {PrintCurrency::SEK, c_sek_r, c_sek_l},
                           {PrintCurrency::AUD, c_aud_r, c_aud_l}, {PrintCurrency::JPY, c_jpy_r, c_jpy_l}};
// CAD, AUD and JPY have no entry, so a hardback in those currencies is left to the author. Its
// page range is still known, since that is read from the USD entry.
constexpr RateEntry d[] = {{PrintCurrency::USD, d_usd_r, d_usd_l},
                           {PrintCurrency::GBP, d_gbp_r, d_gbp_l},
                           {PrintCurrency::EUR, d_eur_r, d_eur_l},
                           {PrintCurrency::PLN, d_pln_r, d_pln_l},
                           {PrintCurrency::SEK, d_sek_r, d_sek_l}};
// Lists the same five currencies as set D.
constexpr RateEntry e[] = {{PrintCurrency::USD, e_usd_r, e_usd_l},
                           {PrintCurrency::GBP, e_gbp_r, e_gbp_l},
                           {PrintCurrency::EUR, e_eur_r, e_eur_l},
                           {PrintCurrency::PLN, e_pln_r, e_pln_l},
                           {PrintCurrency::SEK, e_sek_r, e_sek_l}};
// CAD, PLN, SEK and JPY have no entry.
constexpr RateEntry f[] = {{PrintCurrency::USD, f_usd_r, f_usd_l},
                           {PrintCurrency::GBP, f_gbp_r, f_gbp_l},
                           {PrintCurrency::AUD, f_aud_r, f_aud_l},
                           {PrintCurrency::EUR, f_eur_r, f_eur_l}};
// Only regular trims are priced: cream at 6.15 in wide or more gives `kNoPublishedRate` even in
// USD and GBP.
constexpr RateEntry g[] = {{PrintCurrency::USD, g_usd_r, none}, {PrintCurrency::GBP, g_gbp_r, none}};
// USD is the only currency here, and `printable_page_range` depends on a USD entry in any set it
// is to describe.
constexpr RateEntry h[] = {{PrintCurrency::USD, h_usd_r, h_usd_l}};

}  // namespace

// The arrays above are local to this translation unit; other code reaches them through these
// names.
const RateSet set_a = a, set_b = b, set_c = c, set_d = d, set_e = e, set_f = f, set_g = g, set_h = h;

}  // namespace sorvel::domain::rates

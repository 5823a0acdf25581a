/*
 * Builds the listing from top to bottom: a heading, then either the reason no measures exist or
 * the overall KMO, a tab-separated row per variable and Bartlett's test.
 */
#include "files/adequacy_listing.h"

#include "analysis/component_text.h"
#include "core/number_text.h"
#include "core/table_index.h"

namespace tesmera {

std::string adequacy_listing(const SamplingAdequacy& adequacy, const DataNames& names,
                             const Texts& texts) {
  std::string text = texts.translated(TESMERA_TR_NOOP("tesmera", "標本の妥当性 (相関行列から)"));
  text += '\n';
  // The refusal ends the listing here, so the KMO and Bartlett values below are read only from a
  // computed record.
  if (!adequacy.computed()) {
    text += texts.rendered(adequacy_refusal(adequacy));
    text += '\n';
    return text;
  }
  // The reading is rendered first because a value is inserted as it is, untranslated.
  text += texts.rendered(message(TESMERA_TR_NOOP("tesmera", "KMO (全体): %1 (%2)"),
                                 {real_to_text(adequacy.kmo), texts.rendered(kmo_reading(adequacy.kmo))}));
  text += '\n';
  text += texts.translated(TESMERA_TR_NOOP("tesmera", "変数\tKMO"));
  text += '\n';
  for (std::size_t v = 0; v < adequacy.kmo_each.size(); ++v) {
    text += table_field(variable_name(names, static_cast<int>(v) + 1));
    text += '\t';
    text += real_to_text(adequacy.kmo_each[v]);
    text += '\n';
  }
  text += texts.rendered(message(
      TESMERA_TR_NOOP("tesmera", "バートレットの球面性検定: χ² = %1、自由度 = %2、p 値 = %3"),
      {real_to_text(adequacy.bartlett.chisq), real_to_text(adequacy.bartlett.df),
       real_to_text(adequacy.bartlett.p)}));
  text += '\n';
  return text;
}

}  // namespace tesmera

// The BibTeX files the citation oracle tests read, named one by one in this order: the
// documentation and bibliography files of the TeX packages of scripts/deps/citations.txt. Named
// rather than searched for, so that another TeX package on the machine cannot change what the
// tests read or their verdict.
#pragma once

namespace sorvel::domain::references {

inline constexpr const char* kBibFiles[] = {
    "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.bib",
    "/usr/share/doc/texlive-doc/bibtex/germbib/gerbibtx.bib",
    "/usr/share/doc/texlive-doc/bibtex/tamethebeast/local.bib",
    "/usr/share/doc/texlive-doc/generic/dehyph-exptl/dehyph-exptl.bib",
    "/usr/share/doc/texlive-doc/latex/apprends-latex/avance.bib",
    "/usr/share/doc/texlive-doc/latex/apprends-latex/bibliographie-index.bib",
    "/usr/share/doc/texlive-doc/latex/apprends-latex/divers.bib",
    "/usr/share/doc/texlive-doc/latex/apprends-latex/graphisme.bib",
    "/usr/share/doc/texlive-doc/latex/apprends-latex/latex.bib",
    "/usr/share/doc/texlive-doc/latex/apprends-latex/typographie.bib",
    "/usr/share/doc/texlive-doc/latex/bibleref-french/bible.bib",
    "/usr/share/doc/texlive-doc/latex/csbulletin/example.bib",
    "/usr/share/doc/texlive-doc/latex/droit-fr/example/journaux.bib",
    "/usr/share/doc/texlive-doc/latex/expose-expl3-dunkerque-2019/bibliographie/dun19expl3.bib",
    "/usr/share/doc/texlive-doc/latex/feupphdteses/References.bib",
    "/usr/share/doc/texlive-doc/latex/hausarbeit-jura/hausarbeit-demo.bib",
    "/usr/share/doc/texlive-doc/latex/kaytannollista-latexia/kirjallisuutta.bib",
    "/usr/share/doc/texlive-doc/latex/latex-brochure/brochure.bib",
    "/usr/share/doc/texlive-doc/latex/latex-refsheet/thesis.bib",
    "/usr/share/doc/texlive-doc/latex/latex-veryshortguide/vsg.bib",
    "/usr/share/doc/texlive-doc/latex/latex-via-exemplos/latex-via-exemplos.bib",
    "/usr/share/doc/texlive-doc/latex/matapli/bibliomatapli.bib",
    "/usr/share/doc/texlive-doc/latex/matapli/examples/modeleauteur/chap1.bib",
    "/usr/share/doc/texlive-doc/latex/math-into-latex-4/sampartb.bib",
    "/usr/share/doc/texlive-doc/latex/math-into-latex-4/template.bib",
    "/usr/share/doc/texlive-doc/latex/przechlewski-book/b313.bib",
    "/usr/share/doc/texlive-doc/latex/templates-sommer/Hausarbeit.bib",
    "/usr/share/doc/texlive-doc/latex/templates-sommer/Psycho-Dipl.bib",
    "/usr/share/doc/texlive-doc/latex/tipa-de/tipa.bib",
    "/usr/share/doc/texlive-doc/latex/tlc2/jura.bib",
    "/usr/share/doc/texlive-doc/latex/tlc2/tex.bib",
    "/usr/share/doc/texlive-doc/latex/tlc3-examples/example-sources/locale.bib",
    "/usr/share/doc/texlive-doc/latex/tlc3-examples/example-sources/tlc-jura.bib",
    "/usr/share/doc/texlive-doc/latex/tlc3-examples/example-sources/tlc-tex.bib",
    "/usr/share/doc/texlive-doc/latex/translation-europecv-de/templates/publications.bib",
    "/usr/share/doc/texlive-doc/latex/voss-mathcol/mathCol.bib",
    "/usr/share/doc/texlive-doc/lualatex/letgut/letgut.bib",
    "/usr/share/doc/texlive-doc/lualatex/luamaths/luamaths.bib",
    "/usr/share/doc/texlive-doc/lualatex/luamodulartables/luamodular.bib",
    "/usr/share/doc/texlive-doc/lualatex/luatruthtable/luatruthtable.bib",
    "/usr/share/doc/texlive-doc/support/patgen2-tutorial/patgen2-tutorial.bib",
    "/usr/share/texlive/texmf-dist/bibtex/bib/base/xampl.bib",
    "/usr/share/texlive/texmf-dist/bibtex/bib/dtk-bibliography/dtk-bibliography.bib",
    "/usr/share/texlive/texmf-dist/bibtex/bib/gustlib/plbib.bib",
    "/usr/share/texlive/texmf-dist/bibtex/bib/oberdiek/oberdiek-bundle.bib",
    "/usr/share/texlive/texmf-dist/bibtex/bib/oberdiek/oberdiek-source.bib",
    "/usr/share/texlive/texmf-dist/tex/csplain/opmac/op-example.bib",
    "/usr/share/texlive/texmf-dist/tex/optex/demo/op-biblist.bib",
};

// Where the packages' documentation keeps them.
inline constexpr const char* kTexDocs = "/usr/share/doc/texlive-doc";

}  // namespace sorvel::domain::references

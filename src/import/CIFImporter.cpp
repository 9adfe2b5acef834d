#include "import/CIFImporter.h"

#include "crystal/mAtom.h"
#include "crystal/mSymmetry.h"
#include "import/SpaceGroupLookup.h"
#include "import/UnitCellCheck.h"
#include "platform/FileTypes.h"
#include "platform/Globals.h"
#include "platform/MsgBox.h"
#include "platform/Text.h"
#include "util/FileHelpers.h"
#include "util/Formatting.h"
#include "util/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <system_error>

namespace {

// A tag: a word that begins with '_' and is not written between delimiters
// (a quoted value or a text field is a value, whatever its text).
inline bool IsTag(std::string_view token, bool delimited) { return !delimited && !token.empty() && token[0] == '_'; }

// A data-block header: its first five bytes are "data_" exactly.  Like
// every keyword it is an undelimited word: 'data_x' is a value.
inline bool IsDataHeader(std::string_view token, bool delimited) {
  return !delimited && token.substr(0, 5) == "data_";
}

inline bool IsLoopKeyword(std::string_view token, bool delimited) {
  return !delimited && platform::EqualsIgnoringCase(token, "loop_");
}

std::string_view TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

// The CIF place-holders: '?' (unknown) and '.' (not applicable).
inline bool IsPlaceHolder(std::string_view value) { return value == "?" || value == "."; }

// A CIF number: a sign, digits with at most one period (at least one
// digit), an exponent, and a standard uncertainty in parentheses, each but
// the digits optional.
bool IsNumber(std::string_view v) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    return i - from;
  };
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < v.size() && v[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    ++i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Whatever stands between the parentheses of an uncertainty is passed
  // over, as Val passes it over.
  if (i < v.size() && v[i] == '(') return v.back() == ')';
  return i == v.size();
}

// A value quoted in a message, cut short when it is long.
std::string Shown(std::string_view value) {
  constexpr std::size_t kMax = 40;
  if (value.size() <= kMax) return std::string(value);
  return std::string(value.substr(0, kMax)) + "...";
}

// The first few of `total` values a message names, "a, b, …": an
// ellipsis stands for those not named.
std::string FirstFewListed(const std::vector<std::string>& named, std::int64_t total) {
  std::string listed;
  for (const std::string& n : named) listed += (listed.empty() ? "" : ", ") + n;
  if (total > static_cast<std::int64_t>(named.size())) listed += listed.empty() ? "\u2026" : ", \u2026";
  return listed;
}

// True when every number of a symmetry operation (or a piece of one), and
// the translation of each of its components as the crystal model reads it,
// lie within the range of a float.  A number is a run of digits, with blanks
// among them and a fraction after a period, as the model reads it.
bool SymmetryInRange(std::string_view op) {
  constexpr double kMax = std::numeric_limits<float>::max();
  std::string digits;
  for (std::size_t i = 0; i < op.size();) {
    const auto isDigit = [&](std::size_t k) { return op[k] >= '0' && op[k] <= '9'; };
    if (!isDigit(i) && !(op[i] == '.' && i + 1 < op.size() && isDigit(i + 1))) {
      ++i;
      continue;
    }
    digits.clear();
    bool period = false;
    for (; i < op.size() && (isDigit(i) || op[i] == '.' || utility::IsWhiteSpace(op[i])); ++i) {
      if (op[i] == '.') {
        if (period) break;
        period = true;
      }
      if (!utility::IsWhiteSpace(op[i])) digits.push_back(op[i]);
    }
    if (!(std::strtod(digits.c_str(), nullptr) <= kMax)) return false;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i <= op.size(); ++i) {
    if (i < op.size() && op[i] != ',' && op[i] != ';') continue;
    try {
      if (!std::isfinite(mAtom::SymElement(op.substr(start, i - start)).D)) return false;
    } catch (const RuntimeException&) {
      return false;
    }
    start = i + 1;
  }
  return true;
}

// An operation of a superspace group: its coordinates are x1, x2, x3, x4
// (and on), never x, y, z alone.
bool IsSuperspaceOperation(std::string_view op) {
  for (std::size_t i = 0; i + 1 < op.size(); ++i)
    if ((op[i] == 'x' || op[i] == 'X') && op[i + 1] >= '1' && op[i + 1] <= '9') return true;
  return false;
}

// The element named by the letters that open a type symbol or a label: an
// ion's charge, a site's number or a note after them ("Fe2+", "O2-(H2O)",
// "H2A", "O-H") names no element.  A value that opens with no letter is
// read by all its letters.
int ElementOfOpeningLetters(std::string_view value) {
  std::size_t letters = 0;
  while (letters < value.size() && std::isalpha(static_cast<unsigned char>(value[letters]))) ++letters;
  return mAtom::AtomNameToNo(letters > 0 ? value.substr(0, letters) : value);
}

// Closes the file held by the reader's stream whatever way the reading ends.
struct StreamCloser {
  CIFTokenizer& stream;
  ~StreamCloser() { stream.Clear(); }
};

} // namespace

// ---------------------------------------------------------------------------
// Tags

CIFImporter::Field CIFImporter::FieldOf(std::string_view tag) {
  struct Entry {
    std::string_view name;
    Field field;
  };
  static constexpr Entry kTable[] = {
      {"_atom_site_label", Field::Label},
      {"_atom_site_label_atom_id", Field::LabelAtomId},
      {"_atom_site_fract_x", Field::FractX},
      {"_atom_site_fract_y", Field::FractY},
      {"_atom_site_fract_z", Field::FractZ},
      {"_atom_site_cartn_x", Field::CartnX},
      {"_atom_site_cartn_y", Field::CartnY},
      {"_atom_site_cartn_z", Field::CartnZ},
      {"_atom_site_occupancy", Field::Occupancy},
      {"_atom_site_b_iso_or_equiv", Field::BIso},
      {"_atom_site_u_iso_or_equiv", Field::UIso},
      {"_atom_site_type_symbol", Field::TypeSymbol},
      {"_cell_length_a", Field::CellA},
      {"_cell_length_b", Field::CellB},
      {"_cell_length_c", Field::CellC},
      {"_cell_angle_alpha", Field::CellAlpha},
      {"_cell_angle_beta", Field::CellBeta},
      {"_cell_angle_gamma", Field::CellGamma},
      {"_symmetry_int_tables_number", Field::SymNo},
      {"_space_group_it_number", Field::SymNo},
      {"_symmetry_equiv_pos_as_xyz", Field::SymOp},
      {"_pdbx_struct_oper_list_symmetry_operation", Field::SymOp},
      {"_space_group_symop_operation_xyz", Field::SymOp},
      {"_space_group_name_hall", Field::HallName},
      {"_symmetry_space_group_name_hall", Field::HallName},
      {"_space_group_name_h-m_alt", Field::HMName},
      {"_symmetry_space_group_name_h-m", Field::HMName},
      {"_space_group_ssg_name", Field::SsgName},
      {"_space_group_ssg_name_it", Field::SsgName},
      {"_space_group_ssg_name_wjj", Field::SsgName},
      {"_space_group_symop_ssg_operation_algebraic", Field::SsgOp},
      // The older spelling of the superspace items.
      {"_symmetry_ssg_name", Field::SsgName},
      {"_symmetry_ssg_name_it", Field::SsgName},
      {"_symmetry_ssg_name_wjj", Field::SsgName},
      {"_symmetry_ssg_equiv_pos_as_xyz", Field::SsgOp},
      {"_atom_sites_fract_transf_matrix[1][1]", Field::TransfM11},
      {"_atom_sites_fract_transf_matrix[1][2]", Field::TransfM12},
      {"_atom_sites_fract_transf_matrix[1][3]", Field::TransfM13},
      {"_atom_sites_fract_transf_matrix[2][1]", Field::TransfM21},
      {"_atom_sites_fract_transf_matrix[2][2]", Field::TransfM22},
      {"_atom_sites_fract_transf_matrix[2][3]", Field::TransfM23},
      {"_atom_sites_fract_transf_matrix[3][1]", Field::TransfM31},
      {"_atom_sites_fract_transf_matrix[3][2]", Field::TransfM32},
      {"_atom_sites_fract_transf_matrix[3][3]", Field::TransfM33},
      {"_atom_sites_fract_transf_vector[1]", Field::TransfV1},
      {"_atom_sites_fract_transf_vector[2]", Field::TransfV2},
      {"_atom_sites_fract_transf_vector[3]", Field::TransfV3},
      {"_atom_sites_fract_tran_matrix_11", Field::TransfM11},
      {"_atom_sites_fract_tran_matrix_12", Field::TransfM12},
      {"_atom_sites_fract_tran_matrix_13", Field::TransfM13},
      {"_atom_sites_fract_tran_matrix_21", Field::TransfM21},
      {"_atom_sites_fract_tran_matrix_22", Field::TransfM22},
      {"_atom_sites_fract_tran_matrix_23", Field::TransfM23},
      {"_atom_sites_fract_tran_matrix_31", Field::TransfM31},
      {"_atom_sites_fract_tran_matrix_32", Field::TransfM32},
      {"_atom_sites_fract_tran_matrix_33", Field::TransfM33},
      {"_atom_sites_fract_tran_vector_1", Field::TransfV1},
      {"_atom_sites_fract_tran_vector_2", Field::TransfV2},
      {"_atom_sites_fract_tran_vector_3", Field::TransfV3},
  };
  constexpr std::size_t kLongest = 48;
  if (tag.size() > kLongest) return Field::None;
  char buf[kLongest];
  // Letter case is ignored, and periods read as underscores, so that the
  // DDL2 names (_atom_site.fract_x) become the DDL1 ones.
  for (std::size_t i = 0; i < tag.size(); ++i) buf[i] = tag[i] == '.' ? '_' : platform::AsciiLower(tag[i]);
  const std::string_view key(buf, tag.size());
  for (const Entry& e : kTable)
    if (e.name == key) return e.field;
  // _atom_sites_Cartn_tran_matrix_11, _atom_sites.Cartn_transf_vector[1],
  // _atom_sites_Cartn_transform_axes and the like.
  if (key.starts_with("_atom_sites_cartn_tran")) return Field::CartnFrame;
  return Field::None;
}

std::string CIFImporter::Expected(Field f) {
  switch (f) {
  case Field::FractX: return "a number for _atom_site_fract_x (an atom's fractional x)";
  case Field::FractY: return "a number for _atom_site_fract_y (an atom's fractional y)";
  case Field::FractZ: return "a number for _atom_site_fract_z (an atom's fractional z)";
  case Field::CartnX: return "a number for _atom_site_Cartn_x (an atom's x in Angstrom)";
  case Field::CartnY: return "a number for _atom_site_Cartn_y (an atom's y in Angstrom)";
  case Field::CartnZ: return "a number for _atom_site_Cartn_z (an atom's z in Angstrom)";
  case Field::Occupancy: return "a number for _atom_site_occupancy";
  case Field::BIso: return "a number for _atom_site_B_iso_or_equiv";
  case Field::UIso: return "a number for _atom_site_U_iso_or_equiv";
  case Field::CellA: return "a number for _cell_length_a";
  case Field::CellB: return "a number for _cell_length_b";
  case Field::CellC: return "a number for _cell_length_c";
  case Field::CellAlpha: return "a number for _cell_angle_alpha";
  case Field::CellBeta: return "a number for _cell_angle_beta";
  case Field::CellGamma: return "a number for _cell_angle_gamma";
  case Field::TransfM11: case Field::TransfM12: case Field::TransfM13:
  case Field::TransfM21: case Field::TransfM22: case Field::TransfM23:
  case Field::TransfM31: case Field::TransfM32: case Field::TransfM33:
  case Field::TransfV1: case Field::TransfV2: case Field::TransfV3:
    return "a number for _atom_sites_fract_tran (the conversion of Cartesian positions into fractions)";
  default: return "a number";
  }
}

bool CIFImporter::IsAtomSiteLabel(std::string_view tag) {
  // Compared as read: the DDL2 names with periods do not count here.
  if (tag.find('.') != std::string_view::npos) return false;
  return IsAtomField(FieldOf(tag));
}

// ---------------------------------------------------------------------------
// Entry points

bool CIFImporter::IsCanceled() { return m_bIsCanceled; }

void CIFImporter::Import(const std::filesystem::path& f) { Run(-1, f); }

void CIFImporter::ImportNthData(const std::filesystem::path& f, int n) { Run(n, f); }

void CIFImporter::Run(int block, const std::filesystem::path& f) {
  if (!mFiles::FileExists(f)) throw CIFImporterException("File not found.");
  m_bIsCellLenExist = false;
  pWorkSheet1 = std::make_shared<WorkSheet1>();
  pAtomSetd.fill(true);

  const std::string openError = "Coludn't open \"" + f.filename().string() + "\".";
  // Only a regular file is read: a pipe or a device would block the reading
  // or never end.
  if (!std::filesystem::is_regular_file(f)) throw CIFImporterException(openError);
  std::error_code ec;
  const auto size = std::filesystem::file_size(f, ec);
  pnFromSize = ec ? 0.0f : static_cast<float>(size);

  if (!pStream.Open(f)) throw CIFImporterException(openError);
  StreamCloser closer{pStream};

  ClearBlockFindings();
  const std::int64_t atomsBefore = m_iAtomNum;

  Start();
  if (block < 0) {
    pCIFLoad();
    // A first block without atoms (publication details, say): the first
    // later block that has an atom loop is read instead.
    if (!stopped_ && Mode != 0 && m_iAtomNum == atomsBefore && firstAtomBlock_ > 0) {
      const std::int64_t atomBlock = firstAtomBlock_;
      if (!pStream.Open(f)) throw CIFImporterException(openError);
      ResetForBlock();
      pWorkSheet1 = std::make_shared<WorkSheet1>();
      pCIFLoadNth(static_cast<int>(atomBlock));
    }
  } else {
    pCIFLoadNth(block);
  }
  if (!stopped_ && Mode != 0) {
    if (blocksSeen_ == 0)
      throw CIFImporterException("\"" + f.filename().string() +
                                 "\" holds no data block (no data_ line); it is not a CIF file.");
    CheckCell();
    CheckCartesianFrame();
    DropNonOperations();
    OperationsFromGroupName();
    ReportLeftOut();
  }
  pNewWorkSheet1();
  Finish();
}

// ---------------------------------------------------------------------------
// Tokens

bool CIFImporter::pPartToken(std::string_view line, std::string_view& token, std::size_t& pos) {
  return CIFTokenizer::PartToken(line, token, pos);
}

bool CIFImporter::pGetToken(std::string_view& line, std::string_view& token) {
  return pStream.GetToken(line, token);
}

bool CIFImporter::pGetToken(std::string_view& line, std::string_view& token, bool& delimited) {
  return pStream.GetToken(line, token, delimited);
}

// ---------------------------------------------------------------------------
// Block-level reading

void CIFImporter::ReadToken(std::string_view& line, std::string_view token, bool delimited, bool header) {
  if (IsTag(token, delimited)) {
    tag_.assign(token);
    for (char& c : tag_)
      if (c == '.') c = '_';
    std::string_view value;
    pGetToken(line, value);
    pFitLabel(tag_, value);
  } else if (IsLoopKeyword(token, delimited)) {
    pLoop(line);
  } else if (header) {
    pWorkSheet1->Title = std::string(token.substr(5));
    DataName(pWorkSheet1->Title);
  }
}

void CIFImporter::ClearBlockFindings() {
  firstAtomBlock_ = -1;
  hallName_.clear();
  hmName_.clear();
  symNo_.clear();
  ssgName_.clear();
  superspace_ = false;
  unknownCartesian_ = unknownFraction_ = false;
  leftOut_ = 0;
  cartesianAtom_ = fractionalAtom_ = false;
  cartesianAtoms_ = 0;
  fractTransf_.Clear();
  fractTransfError_.clear();
  cartnFrameGiven_ = false;
  noElement_ = 0;
  noElementLabels_.clear();
  unknownCell_ = {};
}

void CIFImporter::ResetForBlock() {
  m_bIsCellLenExist = false;
  pAtomSetd.fill(true);
  pActiveAtom = Atom{};
  pHasActiveAtom = false;
  m_iAtomNum = 0;
  m_bIsAtomSiteTypeSymbolExist = false;
  m_bIsSymmetryNoWrong = false;
  ClearBlockFindings();
}

void CIFImporter::DropNonOperations() {
  std::string& sym = pWorkSheet1->Symmetry;
  std::string kept;
  std::int64_t dropped = 0;
  std::vector<std::string> named;  // the first few of those dropped
  bool keptAny = false;            // an operation (not a blank) is kept
  bool first = true;
  std::size_t start = 0;
  while (start <= sym.size()) {
    const std::size_t end = std::min(sym.find(';', start), sym.size());
    const std::string_view op = std::string_view(sym).substr(start, end - start);
    start = end + 1;
    const std::string_view text = TrimBlanks(op);
    if (!text.empty() && !mAtom::IsSymmetryOperation(text)) {
      constexpr std::size_t kNamed = 2;
      if (named.size() < kNamed) named.emplace_back("'" + Shown(text) + "'");
      ++dropped;
      continue;
    }
    if (!first) kept.push_back(';');
    first = false;
    kept.append(op);
    keptAny = keptAny || !text.empty();
  }
  if (dropped == 0) return;
  // With no operation left, the file reads as one that lists none.
  sym = keptAny ? kept : std::string();
  CheckSymmetryNo();
  const std::string listed = FirstFewListed(named, dropped);
  MsgBox(dropped == 1 ? "1 value given as a symmetry operation in the " + pStream.FileNamed() +
                            " is not an operation (" + listed + "); it is left out."
                      : std::to_string(dropped) + " values given as symmetry operations in the " +
                            pStream.FileNamed() + " are not operations (" + listed + "); they are left out.");
}

void CIFImporter::OperationsFromGroupName() {
  if (!pWorkSheet1->Symmetry.empty()) return;
  import::SpaceGroupNames names;
  if (import::IsGiven(hallName_)) names.hall = hallName_;
  if (import::IsGiven(hmName_)) names.hm = hmName_;
  if (import::IsGiven(symNo_)) names.number = symNo_;
  if (!names.Empty()) {
    names.alpha = pWorkSheet1->Cell[3];
    names.gamma = pWorkSheet1->Cell[5];
    const std::vector<std::string> ops = import::SpaceGroupOperations(names);
    if (!ops.empty()) {
      for (const std::string& op : ops) AppendSymmetry(op);
      return;
    }
  }
  // A superspace group (of a modulated structure) has no operations in
  // three dimensions: the listed atoms are drawn alone, and the user is told.
  if (superspace_) {
    const std::string shown = !ssgName_.empty() ? ssgName_ : names.Empty() ? std::string() : names.Shown();
    MsgBox("The superspace group " + (shown.empty() ? std::string() : "'" + shown + "' ") +
           "of the " + pStream.FileNamed() + " is not supported; only the listed atoms are drawn.");
    return;
  }
  if (!names.Empty())
    MsgBox("The space group '" + names.Shown() + "' of the " + pStream.FileNamed() +
           " is not known; only the listed atoms are drawn.");
}

void CIFImporter::ReportLeftOut() {
  if (leftOut_ == 1)
    MsgBox("1 atom of the " + pStream.FileNamed() + " was left out: its coordinates are unknown ('?' or '.').");
  else if (leftOut_ > 1)
    MsgBox(std::to_string(leftOut_) + " atoms of the " + pStream.FileNamed() +
           " were left out: their coordinates are unknown ('?' or '.').");
  if (noElement_ > 0) {
    const std::string labels = FirstFewListed(noElementLabels_, noElement_);
    const std::string listed = labels.empty() ? "" : " (" + labels + ")";
    MsgBox(noElement_ == 1
               ? "1 atom of the " + pStream.FileNamed() + " names no element the program knows" + listed +
                     "; it is drawn once, without its symmetry copies."
               : std::to_string(noElement_) + " atoms of the " + pStream.FileNamed() +
                     " name no element the program knows" + listed +
                     "; they are drawn once, without their symmetry copies.");
  }
}

void CIFImporter::CheckSymmetryNo() {
  if (pWorkSheet1->Symmetry.empty() && Val(pWorkSheet1->m_sSymNo) > 230) m_bIsSymmetryNoWrong = true;
}

void CIFImporter::pCIFLoad() {
  std::string_view line;
  std::int64_t blocks = 0;
  stopped_ = false;
  blocksSeen_ = 0;
  while (pStream.HasMore(line) && Mode != 0) {
    std::string_view token;
    bool delimited = false;
    pGetToken(line, token, delimited);
    const bool header = IsDataHeader(token, delimited);
    if (header) {
      ++blocks;
      blocksSeen_ = blocks;
      if (blocks == 2) {
        SaveAtomNum(0, m_iAtomNum);
        pUpdateLastAtom();
      }
    }
    if (blocks == 1) {
      ReadToken(line, token, delimited, header);
    } else {
      if (header) {
        DataName(std::string(token.substr(5)));
      } else if (IsLoopKeyword(token, delimited)) {
        std::int64_t count = 0;
        if (LoopCountAtom(line, count)) {
          if (count > 0 && firstAtomBlock_ < 0 && blocks > 1) firstAtomBlock_ = blocks - 1;
          SaveAtomNum(blocks - 1, count);
        }
      }
    }
    if (stopped_ || IsCanceled()) {
      stopped_ = true;
      return;
    }
  }
  if (blocks == 1) {
    SaveAtomNum(0, m_iAtomNum);
    pUpdateLastAtom();
  }
  CheckSymmetryNo();
}

void CIFImporter::pCIFLoadNth(int n) {
  std::string_view line;
  std::int64_t block = -1;
  stopped_ = false;
  blocksSeen_ = 0;
  while (pStream.HasMore(line) && Mode != 0) {
    std::string_view token;
    bool delimited = false;
    pGetToken(line, token, delimited);
    const bool header = IsDataHeader(token, delimited);
    if (header) {
      ++blocksSeen_;
      if (block == n) break; // the header after block n ends the reading
      ++block;
    }
    if (block == n) ReadToken(line, token, delimited, header);
    if (stopped_ || IsCanceled()) {
      stopped_ = true;
      return;
    }
  }
  pUpdateLastAtom();
  CheckSymmetryNo();
}

// ---------------------------------------------------------------------------
// Loops

void CIFImporter::pLoop(std::string_view& line) {
  const std::int64_t startLine = pStream.LineNumber();
  columns_.clear();
  bool typeSymbol = false;
  bool atomLoop = false;
  std::string_view token;
  bool delimited = false;
  bool have;
  while ((have = pGetToken(line, token, delimited)) && IsTag(token, delimited)) {
    const Field field = FieldOf(token);
    columns_.push_back(field);
    typeSymbol = typeSymbol || field == Field::TypeSymbol;
    atomLoop = atomLoop || IsAtomField(field);
  }
  m_bIsAtomSiteTypeSymbolExist = typeSymbol;
  if (atomLoop && have && Mode != 0) ExpectAtoms(RowsAhead(line, columns_.size()));

  // Values bind to the columns by their place in the stream of values.
  const std::size_t ncol = columns_.size();
  std::size_t column = 0;
  while (have && !IsTag(token, delimited) && Mode != 0) {
    if (IsLoopKeyword(token, delimited) || IsDataHeader(token, delimited)) break;
    if (ncol == 0)
      throw CIFImporterException("The loop in line " + std::to_string(startLine) +
                                 " of the " + pStream.FileNamed() + " has values but no column names.");
    FitField(columns_[column], token);
    have = pGetToken(line, token, delimited);
    if (++column == ncol) column = 0;
    if (IsCanceled()) {
      stopped_ = true;
      return;
    }
  }
  if (Mode != 0 && atomLoop && column != 0)
    throw CIFImporterException("The atom-site loop that begins in line " + std::to_string(startLine) +
                               " of the " + pStream.FileNamed() + " ends with an incomplete row.");
  // The token that ended the loop is read again at block level.
  if (have) pStream.PushBack(line, token);
}

std::int64_t CIFImporter::RowsAhead(std::string_view line, std::size_t ncol) {
  const std::int64_t lines = pStream.CountRowLines();
  if (lines == 0) return 0;
  // No more rows than the rest of the file holds: each value takes a byte
  // and a blank at least.
  const double columns = static_cast<double>(ncol);
  const double left =
      static_cast<double>(pnFromSize) - static_cast<double>(pStream.Position()) + static_cast<double>(line.size());
  const double most = std::max(left, 0.0) / (2.0 * columns) + 1.0;
  // The values on the first value's line, per column: a row may take several
  // lines, or a line several rows.
  std::int64_t values = 1;
  std::string_view token;
  for (std::size_t pos = 0; CIFTokenizer::PartToken(line, token, pos); line = line.substr(pos)) ++values;
  const double rows = std::ceil(static_cast<double>(lines) * static_cast<double>(values) / columns);
  return static_cast<std::int64_t>(std::min(rows, most));
}

bool CIFImporter::LoopCountAtom(std::string_view& line, std::int64_t& count) {
  std::string_view token;
  bool delimited = false;
  bool have = pGetToken(line, token, delimited);
  // A quoted value is passed over, as the block level passes values over
  // (given back, it would be scanned again as a bare word).
  if (delimited) return false;
  if (!IsAtomSiteLabel(token)) {
    if (have) pStream.PushBack(line, token);
    return false;
  }
  std::int64_t ncol = 0;
  while (have && IsTag(token, delimited)) {
    ++ncol;
    have = pGetToken(line, token, delimited);
  }
  if (have && (IsLoopKeyword(token, delimited) || IsDataHeader(token, delimited))) {
    pStream.PushBack(line, token);
    return false;
  }
  std::int64_t values = 0;
  while (have && !IsTag(token, delimited) && !IsLoopKeyword(token, delimited) && !IsDataHeader(token, delimited)) {
    ++values;
    have = pGetToken(line, token, delimited);
  }
  count = values / ncol;
  if (have) pStream.PushBack(line, token);
  return true;
}

// ---------------------------------------------------------------------------
// Items

void CIFImporter::pFitLabel(std::string_view tag, std::string_view value) {
  FitField(FieldOf(tag), value);
}

double CIFImporter::Number(std::string_view value, Field f) const {
  // An empty value (a tag at the end of the file, '') reads as 0.
  if (!value.empty() && !IsPlaceHolder(value) && !IsNumber(value))
    throw CIFImporterException("The value " + Shown(value) + " in line " + std::to_string(pStream.LineNumber()) +
                               " of the " + pStream.FileNamed() + " is not a number; " + Expected(f) +
                               " was expected there.");
  return InRange(Val(value), value);
}

double CIFImporter::InRange(double d, std::string_view value) const {
  if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
    throw CIFImporterException("The number " + Shown(value) + " in line " +
                               std::to_string(pStream.LineNumber()) +
                               " of the " + pStream.FileNamed() + " is too large.");
  return d;
}

void CIFImporter::SetAttribute(int k) {
  if (pAtomSetd[static_cast<std::size_t>(k)]) {
    ++m_iAtomNum;
    pNewAtom();
  }
  pAtomSetd[static_cast<std::size_t>(k)] = true;
}

void CIFImporter::FitField(Field f, std::string_view value) {
  switch (f) {
  case Field::None:
    return;
  case Field::Label:
  case Field::LabelAtomId: {
    // A row that gives both labels is one atom.  A known label ('?' and
    // '.' are not) names it over a place-holder, as a known B or U stands
    // over one; of two known labels or two place-holders, _atom_site_label
    // names it, whichever column comes first.
    SetAttribute(f == Field::Label ? 0 : 11);
    const bool known = !IsPlaceHolder(value);
    const bool otherRead = pAtomSetd[f == Field::Label ? 11 : 0];  // the name so far is the other column's
    if (otherRead && (known != labelKnown_ ? !known : f != Field::Label)) return;
    pActiveAtom.Name.assign(value);
    if (!m_bIsAtomSiteTypeSymbolExist) pActiveAtom.Type = ElementOfOpeningLetters(value);
    labelKnown_ = known;
    return;
  }
  case Field::CartnX:
  case Field::CartnY:
  case Field::CartnZ:
    pWorkSheet1->IsPhysicalScale = true;
    pWorkSheet1->SetImportConvToFracUnit(WorkSheet1::eImportConvToFracUnit::Angstrom);
    [[fallthrough]];
  case Field::FractX:
  case Field::FractY:
  case Field::FractZ: {
    const int axis = (f == Field::FractX || f == Field::CartnX) ? 0 : (f == Field::FractY || f == Field::CartnY) ? 1 : 2;
    const bool cartesian = f == Field::CartnX || f == Field::CartnY || f == Field::CartnZ;
    const bool unknown = IsPlaceHolder(value);
    const double v = unknown ? 0.0 : Number(value, f);
    // The Cartesian position is kept apart until the atom is complete, when
    // it is known which of its positions places it.
    SetAttribute(cartesian ? 7 + axis : 1 + axis);
    if (cartesian) {
      cartesian_[static_cast<std::size_t>(axis)] = v;
      cartesianAtom_ = true;
      unknownCartesian_ = unknownCartesian_ || unknown;
    } else {
      pActiveAtom.SetXYZ(axis, v);
      fractionalAtom_ = true;
      unknownFraction_ = unknownFraction_ || unknown;
    }
    return;
  }
  case Field::Occupancy: {
    const double v = Number(value, f);
    SetAttribute(4);
    pActiveAtom.Occupancy = v;
    return;
  }
  case Field::BIso:
  case Field::UIso: {
    // B = 8 pi^2 U, with pi^2 taken as 9.8696044011.
    const double b = f == Field::BIso ? Number(value, f) : InRange((Number(value, f) * 8.0) * 9.8696044011, value);
    // A row that gives both B and U is one atom: the first of them that is
    // known stands.
    SetAttribute(f == Field::BIso ? 5 : 10);
    if (thermalKnown_) return;
    pActiveAtom.Thermal = b;
    thermalKnown_ = !IsPlaceHolder(value);
    return;
  }
  case Field::TypeSymbol:
    SetAttribute(6);
    pActiveAtom.Type = ElementOfOpeningLetters(value);
    return;
  case Field::CellA:
  case Field::CellB:
  case Field::CellC:
  case Field::CellAlpha:
  case Field::CellBeta:
  case Field::CellGamma: {
    const auto k = static_cast<std::size_t>(f) - static_cast<std::size_t>(Field::CellA);
    // A value '?' or '.' gives no cell value: the cell is unknown, not 0.
    unknownCell_[k] = IsPlaceHolder(value);
    if (unknownCell_[k]) return;
    pWorkSheet1->Cell[k] = Number(value, f);
    if (k < 3) m_bIsCellLenExist = true;
    return;
  }
  case Field::SymNo:
    pWorkSheet1->m_sSymNo.assign(value);
    symNo_.assign(value);
    return;
  case Field::SymOp:
    // '?' and '.' (an entry without crystal symmetry) give no operation.
    if (IsPlaceHolder(value)) return;
    // An operation in four or more coordinates belongs to a superspace
    // group: read in three it would be a wrong operation.
    if (IsSuperspaceOperation(value)) {
      superspace_ = true;
      return;
    }
    AppendSymmetry(value);
    return;
  case Field::SsgOp:
    if (!IsPlaceHolder(value)) superspace_ = true;
    return;
  case Field::SsgName:
    if (!import::IsGiven(value)) return;
    superspace_ = true;
    if (ssgName_.empty()) ssgName_.assign(value);
    return;
  case Field::HallName:
    hallName_.assign(value);
    return;
  case Field::HMName:
    hmName_.assign(value);
    return;
  case Field::TransfM11: case Field::TransfM12: case Field::TransfM13:
  case Field::TransfM21: case Field::TransfM22: case Field::TransfM23:
  case Field::TransfM31: case Field::TransfM32: case Field::TransfM33:
  case Field::TransfV1: case Field::TransfV2: case Field::TransfV3: {
    // A place-holder leaves the entry not given.  An entry that cannot be
    // read matters only to Cartesian positions, which are known at the end.
    std::optional<double> entry;
    if (!IsPlaceHolder(value)) {
      try {
        entry = Number(value, f);
      } catch (const CIFImporterException& e) {
        if (fractTransfError_.empty()) fractTransfError_ = e.Message;
        return;
      }
    }
    const auto k = static_cast<std::size_t>(f) - static_cast<std::size_t>(Field::TransfM11);
    if (k < 9)
      fractTransf_.matrix[k] = entry;
    else
      fractTransf_.vector[k - 9] = entry;
    return;
  }
  case Field::CartnFrame:
    cartnFrameGiven_ = true;
    return;
  }
}

void CIFImporter::AppendSymmetry(std::string_view value) {
  if (!SymmetryInRange(value))
    throw CIFImporterException("The symmetry operation " + Shown(value) + " in line " +
                               std::to_string(pStream.LineNumber()) +
                               " of the " + pStream.FileNamed() + " holds a number that is too large.");
  std::string& sym = pWorkSheet1->Symmetry;
  if (sym.empty() || sym.back() == ',') {
    sym.append(value);
  } else {
    sym.push_back(';');
    sym.append(TrimBlanks(value));
  }
}

// ---------------------------------------------------------------------------
// Atoms and the worksheet

Atom& CIFImporter::pNewAtom() {
  // An atom is placed by its fractions when it gives them, and by its
  // Cartesian position when it gives only that, or when a fraction is
  // unknown and the Cartesian position is known.
  const bool cartesian = cartesianAtom_ && (!fractionalAtom_ || (unknownFraction_ && !unknownCartesian_));
  // An atom whose place is not known is not drawn anywhere.
  if (pHasActiveAtom && (cartesian ? unknownCartesian_ : unknownFraction_)) {
    ++leftOut_;
  } else if (pHasActiveAtom) {
    if (cartesian) {
      pActiveAtom.X = cartesian_[0];
      pActiveAtom.Y = cartesian_[1];
      pActiveAtom.Z = cartesian_[2];
      ++cartesianAtoms_;
    } else if (!import::WithinReachOfCell(pActiveAtom.X, pActiveAtom.Y, pActiveAtom.Z)) {
      throw CIFImporterException(import::TooFarOutsideMessage(false, pActiveAtom.Name, pStream.FileNamed()));
    }
    if (pActiveAtom.Type < 0) {
      // Named in the message about such atoms: the first few labels.
      constexpr std::size_t kLabelsNamed = 2;
      ++noElement_;
      if (noElementLabels_.size() < kLabelsNamed && !pActiveAtom.Name.empty())
        noElementLabels_.push_back(Shown(pActiveAtom.Name));
    }
    const double progress =
        pnFromSize > 0.0f ? static_cast<double>(pStream.Position()) / static_cast<double>(pnFromSize) : 0.0;
    deliveredCartesian_ = cartesian;
    NewAtom(std::move(pActiveAtom), progress);
  }
  unknownCartesian_ = unknownFraction_ = thermalKnown_ = labelKnown_ = false;
  cartesianAtom_ = fractionalAtom_ = deliveredCartesian_ = false;
  cartesian_ = {};
  pActiveAtom = Atom{};
  pHasActiveAtom = true;
  pAtomSetd.fill(false);
  return pActiveAtom;
}

void CIFImporter::pUpdateLastAtom() {
  for (bool set : pAtomSetd) {
    if (set) {
      pNewAtom();
      return;
    }
  }
}

void CIFImporter::pNewWorkSheet1() {
  if (pWorkSheet1) {
    std::string& sym = pWorkSheet1->Symmetry;
    if (!sym.empty() && sym.back() != '.') sym.push_back('.');
    NewWorkSheet1(pWorkSheet1);
  }
  pWorkSheet1 = std::make_shared<WorkSheet1>();
}

void CIFImporter::CheckCell() const {
  // A cell value given as unknown: Cartesian positions have no cell to be
  // placed in, and fractions no cell to be fractions of.
  static constexpr const char* kNames[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
  std::vector<std::string> unknown;
  for (std::size_t k = 0; k < unknownCell_.size(); ++k)
    if (unknownCell_[k]) unknown.emplace_back(kNames[k]);
  if (!unknown.empty()) {
    if (cartesianAtoms_ > 0) throw CIFImporterException(NoCellMessage(""));
    std::string listed;
    for (std::size_t k = 0; k < unknown.size(); ++k)
      listed += (k == 0 ? "" : k + 1 == unknown.size() ? " and " : ", ") + unknown[k];
    throw CIFImporterException("The " + pStream.FileNamed() + " does not give its unit cell: " + listed +
                               (unknown.size() == 1 ? " is" : " are") +
                               " unknown ('?' or '.'), so its atoms cannot be placed in it.");
  }
  const std::string bad = import::InvalidCellMessage(pWorkSheet1->Cell, pStream.FileNamed());
  if (!bad.empty()) throw CIFImporterException(bad);
}

std::string CIFImporter::NoCellMessage(std::string_view given) const {
  return "The " + pStream.FileNamed() + " gives no crystal cell" + std::string(given) +
         ", so its atoms cannot be placed in one.";
}

void CIFImporter::CheckCartesianFrame() {
  if (cartesianAtoms_ == 0) return;
  // NMR and electron-microscopy entries give no cell, or the place-holder
  // 1 x 1 x 1 Angstrom: their positions, folded into such a cell, would be
  // a ball of overlapping spheres.
  if (!m_bIsCellLenExist) throw CIFImporterException(NoCellMessage(""));
  if (pWorkSheet1->Cell == std::array<double, 6>{1, 1, 1, 90, 90, 90})
    throw CIFImporterException(NoCellMessage(" (1 \u00d7 1 \u00d7 1 \u00c5)"));
  if (!fractTransfError_.empty()) throw CIFImporterException(fractTransfError_);
  if (UsableMatrix(fractTransf_)) return;
  bool some = false, whole = true;
  for (const auto& entry : fractTransf_.matrix) {
    some = some || entry.has_value();
    whole = whole && entry.has_value();
  }
  const std::string standardFrame =
      "; its atoms are placed in the standard frame of PDB files, with a along x and b in the x-y plane.";
  if (whole)
    MsgBox("The matrix that turns the Cartesian positions of the " + pStream.FileNamed() +
           " into fractions (_atom_sites_fract_tran_matrix) cannot be inverted" + standardFrame);
  else if (some || cartnFrameGiven_)
    MsgBox("The " + pStream.FileNamed() + " does not give the whole matrix that turns its Cartesian positions "
           "into fractions (_atom_sites_fract_tran_matrix)" + standardFrame);
}

// ---------------------------------------------------------------------------
// The suite's symmetry file

void CIFImporter::pLoadSymmetry(const std::string& no) {
  std::filesystem::path folder = mGlobals::gResourcesFolder;
  if (!folder.empty() && !folder.has_filename()) folder = folder.parent_path();
  std::filesystem::path file = folder / "Symmetry";
  if (!mFiles::FileExists(file)) file = folder.parent_path().parent_path() / "Symmetry";
  if (!mFiles::FileExists(file)) throw CIFImporterException("Symmetry file not found.");
  std::optional<mSymmetry::SymmetryFile> table;
  try {
    table.emplace(file);
  } catch (const RuntimeException& e) {
    throw CIFImporterException(e.Message);
  }
  const std::vector<std::string_view>& lines = table->Lines();

  std::string gathered;
  std::size_t i = table->FindGroup(no);
  if (i == mSymmetry::SymmetryFile::npos) {
    m_bIsSymmetryNoWrong = true;
  } else {
    const std::string_view head = lines[i];
    pWorkSheet1->IsCenterOfSymmetry = head.size() >= 6 && head[5] == '0';
    for (++i; i < lines.size(); ++i) {
      const std::string_view l = lines[i];
      if (!l.empty() && l[0] == '*') {
        if (!gathered.empty()) gathered.push_back('\n');
        gathered.append(l.substr(1));
      } else {
        gathered.append(l);
      }
      if (!l.empty() && l.back() == '.') break;
    }
  }
  pWorkSheet1->Symmetry = gathered;
}

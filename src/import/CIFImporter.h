#pragma once
// The CIF reader.  Reads the first data block of a CIF file (or block n with
// ImportNthData) and hands out what it finds through events, which a
// subclass handles by overriding the virtual event functions:
//   Start          once, first, when the file is open;
//   DataName       at each data_ header, with the text after "data_";
//   ExpectAtoms    at the start of an atom loop of the block being read, with
//                  an estimate of its rows (from its lines and the values on
//                  its first line), so that a receiver can make room for the
//                  atoms at once;
//   NewAtom        once per completed atom of the block being read, with the
//                  fraction of the file read so far;
//   SaveAtomNum    with the atom count of the first block, and the complete
//                  row count of each atom loop of other blocks;
//   NewWorkSheet1  once, after the reading, with the filled worksheet;
//   Finish         once, last, when the import ends without an exception.
// The reader keeps no list of atoms: each atom leaves through NewAtom as soon
// as the next one begins (the last at the end of the block).
//
// The worksheet handed out holds the defaults of a new worksheet, changed
// only by Title (the data block's name), the six Cell values, m_sSymNo,
// Symmetry (the operations joined by ';', ending in '.') and, for Cartesian
// atom columns, IsPhysicalScale with the import unit Angstrom.  Numbers are
// read with Val, so a standard uncertainty in parentheses is ignored and the
// place-holders '?' and '.' read as 0 (but leave an atom's coordinate
// unknown).  Atoms leave with their coordinates as read: Cartesian ones in
// Angstrom, which a receiver turns into fractions once the block's cell and
// its own conversion (GivenFractTransf) are known.  An atom that gives both
// fractions and a Cartesian position is one atom, placed by its fractions
// (by its Cartesian position only when a fraction is unknown); one that
// gives both B and U is one atom with the first of them that is known, and
// one that gives both labels is one atom named by _atom_site_label.  A block
// whose Cartesian positions need a cell it does not give (no cell, or the
// place-holder 1 x 1 x 1 Angstrom of NMR and EM entries) is refused; one
// that gives only part of its own conversion, or only the items of its
// Cartesian frame (_atom_sites_Cartn_tran...), is read in the standard
// frame of PDB files, and one message says so.
//
// The reading stops at once when IsCanceled answers true (it is asked after
// every block-level token and every loop value); what was read is still
// delivered by NewWorkSheet1, and Finish follows.
//
// When the first data block holds no atom items, the first later block with
// an atom loop is read in its place (its name becomes the Title).  A block
// that lists no symmetry operations but names its space group (Hall symbol,
// H-M name or number) is given the group's operations, as if it had listed
// them; a group that no table knows is reported once with a message box.
// A superspace group (named, or given by operations in four or more
// coordinates x1, x2, x3, x4, under the _space_group_ssg or the older
// _symmetry_ssg names) has no operations the model can use: when the
// block gives no group in three dimensions either, the listed atoms are
// drawn alone and one message says so.  Only an undelimited word that
// begins with '_' is a tag, and only an undelimited word is a keyword
// (data_..., loop_): a quoted value or a text field is a value whatever it
// holds, also in a loop.  An operation '?' or '.' gives no operation, and a
// text that names none ("abc") is left out, all such in one message; a
// block left without operations reads as one that lists none.  An atom
// with a coordinate '?' or '.' is left out, and one message says how many
// were.  The element of an atom
// is named by the letters that open its type symbol or, without a
// type-symbol column, its label ("H2A" is hydrogen); one message names the
// atoms that name no element the program knows, which are drawn once,
// without symmetry copies.
//
// Errors (CIFImporterException): a missing or unopenable file, or one that
// cannot be read to its end; a file with no data block; an unterminated text
// field; a loop without column names; an atom loop whose last row is
// incomplete; a value that is not a number where the reader needs one (an
// entry of the block's conversion only when a Cartesian position needs it);
// a number beyond the range of a float (in an atom, a cell value or a
// symmetry operation); an atom whose fraction lies too far outside the cell
// for single precision (import::kFarthestFraction); an impossible unit cell,
// a cell value given as unknown ('?' or '.'), or no cell for Cartesian
// positions.  Each of these messages names the file.  An item the reader
// does not use never stops it, whatever its value holds.  The file is closed
// in every case, and neither NewWorkSheet1 nor Finish is raised after an
// error.
#include "crystal/Atom.h"
#include "import/CIFImporterException.h"
#include "import/CIFTokenizer.h"
#include "import/CartesianPositions.h"
#include "worksheet/WorkSheet1.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CIFImporter {
public:
  CIFImporter() = default;
  virtual ~CIFImporter() = default;
  CIFImporter(const CIFImporter&) = delete;
  CIFImporter& operator=(const CIFImporter&) = delete;

  // Reads the first data block of file f and raises the events.
  void Import(const std::filesystem::path& f);
  // The same for data block n, counted from 0 in the order of the file.
  void ImportNthData(const std::filesystem::path& f, int n);
  // Asked after every block-level token and every loop value; true stops
  // the reading.  The reader's own answer is m_bIsCanceled (false).
  virtual bool IsCanceled();
  bool IsCellLenExist() const { return m_bIsCellLenExist; }
  bool IsSymmetryNoWrong() const { return m_bIsSymmetryNoWrong; }

  // The reading goes on only while Mode is not 0.
  int Mode = 0;
  // A cell length has been read by the current import.
  bool m_bIsCellLenExist = false;

protected:
  // Events.
  virtual void Start() {}
  virtual void DataName(const std::string& name) { (void)name; }
  virtual void ExpectAtoms(std::int64_t count) { (void)count; }
  virtual void NewAtom(Atom&& a, double progress) { (void)a, (void)progress; }
  virtual void NewWorkSheet1(std::shared_ptr<WorkSheet1> ws) { (void)ws; }
  virtual void SaveAtomNum(std::int64_t block, std::int64_t count) { (void)block, (void)count; }
  virtual void Finish() {}

  // The reading of the first data block.
  void pCIFLoad();
  // The reading of data block n.
  void pCIFLoadNth(int n);
  // One item: the tag decides what the value sets.
  void pFitLabel(std::string_view tag, std::string_view value);
  // The next token of the file (see CIFTokenizer::GetToken); false at the
  // end of the file.
  bool pGetToken(std::string_view& line, std::string_view& token);
  // The same, telling whether the token was delimited (quoted, or a text
  // field): such a token is a value, never a tag.
  bool pGetToken(std::string_view& line, std::string_view& token, bool& delimited);
  // Reads the operations of space group `no` from the suite's symmetry file
  // (in mGlobals::gResourcesFolder, or two folders above it) into the
  // worksheet.
  void pLoadSymmetry(const std::string& no);
  // One loop of the block being read; `line` is the current line.
  void pLoop(std::string_view& line);
  // Delivers the active atom (if any) and starts a new one.
  Atom& pNewAtom();
  // Delivers the worksheet and starts a new one.
  void pNewWorkSheet1();
  // The first token of a line, without reading the file; pos is the index
  // (from 0) at which scanning goes on.  False when the line holds none.
  bool pPartToken(std::string_view line, std::string_view& token, std::size_t& pos);
  // Delivers the last atom of the block, if one was started.
  void pUpdateLastAtom();

  // While NewAtom hands out an atom: true when its coordinates are its
  // Cartesian position (lengths in Angstrom, still to be turned into
  // fractions); an atom that gives fractions is placed by them.
  bool DeliveredAtomIsCartesian() const { return deliveredCartesian_; }
  // What the block read gives of its own conversion of Cartesian positions
  // into fractions (the entries given so far).
  const import::FractTransf& GivenFractTransf() const { return fractTransf_; }

  Atom pActiveAtom;
  bool pHasActiveAtom = false;
  // Which attributes of the active atom have been given: 0 the label, 1 to 3
  // the fractions, 4 the occupancy, 5 the thermal value as B, 6 the type
  // symbol, 7 to 9 the Cartesian x, y, z, 10 the thermal value as U, 11 the
  // label as _atom_site_label_atom_id.  A column that gives an attribute
  // again in other terms has a flag of its own, so that a row that gives
  // both is one atom.
  std::array<bool, 12> pAtomSetd{};
  float pnFromSize = 0.0f;
  CIFTokenizer pStream;
  std::shared_ptr<WorkSheet1> pWorkSheet1;

private:
  // What an item's tag sets.
  enum class Field : std::uint8_t {
    None,
    Label,
    LabelAtomId,
    FractX, FractY, FractZ,
    CartnX, CartnY, CartnZ,
    Occupancy,
    BIso, UIso,
    TypeSymbol,
    CellA, CellB, CellC,
    CellAlpha, CellBeta, CellGamma,
    SymNo,
    SymOp,
    HallName,
    HMName,
    SsgName,
    SsgOp,
    // The block's conversion of Cartesian positions into fractions.
    TransfM11, TransfM12, TransfM13,
    TransfM21, TransfM22, TransfM23,
    TransfM31, TransfM32, TransfM33,
    TransfV1, TransfV2, TransfV3,
    // The items of the block's Cartesian frame (_atom_sites_Cartn_tran...),
    // which the reader does not use.
    CartnFrame,
  };
  static Field FieldOf(std::string_view tag);
  // What a value of item f must be, for messages: "a number for ...".
  static std::string Expected(Field f);
  static bool IsAtomField(Field f) { return f >= Field::Label && f <= Field::TypeSymbol; }

  bool IsAtomSiteLabel(std::string_view tag);
  bool LoopCountAtom(std::string_view& line, std::int64_t& count);
  // About the rows of a loop of `ncol` columns whose first value has just
  // been taken, `line` being the rest of its line; 0 when an earlier
  // estimate took its lines in.
  std::int64_t RowsAhead(std::string_view line, std::size_t ncol);
  // One token of the data block being read: an item, a loop or the block's
  // header (`header`); `line` is the current line.  A delimited token is
  // never a tag.
  void ReadToken(std::string_view& line, std::string_view token, bool delimited, bool header);
  // Notes a space-group number beyond 230 when no operations were read.
  void CheckSymmetryNo();
  // Takes out of Symmetry every text that names no operation ("abc"), and
  // reports them in one message; what is left may be no operation at all.
  void DropNonOperations();
  // A block that lists no operations but names its space group takes the
  // group's operations from the tables, as if it had listed them; a group
  // no table knows, or a superspace group given without a group in three
  // dimensions, is reported once.
  void OperationsFromGroupName();
  // Back to the state of a new import, for reading another block.
  void ResetForBlock();
  // Forgets what the reading found of the space group, later atom blocks and
  // left-out atoms.
  void ClearBlockFindings();
  // Messages about atoms left out or naming no element, once the reading is
  // over.
  void ReportLeftOut();
  // Once the reading is over, for the Cartesian positions handed out: refuses
  // a block without a crystal cell or with an entry of its own conversion
  // that is not a number, and says when the block's conversion is not used.
  void CheckCartesianFrame();

  void Run(int block, const std::filesystem::path& f);
  void FitField(Field f, std::string_view value);
  void SetAttribute(int k);
  // The number of a value (Val); a value beyond the range of a float is
  // refused with CIFImporterException, as is a result d computed from it.
  // A value that is not a number (nor a place-holder '?' or '.', which
  // reads as 0) is refused, naming the value, its line and the item `f`.
  double Number(std::string_view value, Field f) const;
  double InRange(double d, std::string_view value) const;
  // Appends an operation (or a piece of one) to the worksheet's Symmetry,
  // refusing one whose numbers or terms lie beyond the range of a float.
  void AppendSymmetry(std::string_view value);
  // Refuses a cell given as unknown ('?' or '.') or impossible.
  void CheckCell() const;
  // "The CIF file "x.cif" gives no crystal cell<given>, so its atoms cannot
  // be placed in one."
  std::string NoCellMessage(std::string_view given) const;

  bool m_bIsAtomSiteTypeSymbolExist = false;
  bool m_bIsCanceled = false;
  bool m_bIsSymmetryNoWrong = false;
  std::int64_t m_iAtomNum = 0;

  bool stopped_ = false;          // the last reading was cancelled
  std::int64_t blocksSeen_ = 0;   // data-block headers met by the last reading
  std::string tag_;               // the tag of the item being read
  std::vector<Field> columns_;    // the columns of the loop being read
  std::int64_t firstAtomBlock_ = -1;  // the first later block with atoms
  std::string hallName_, hmName_, symNo_;  // the space group as named
  std::string ssgName_;           // the superspace group as named
  bool superspace_ = false;       // a superspace group is named or operated
  std::int64_t leftOut_ = 0;      // atoms left out for unknown coordinates
  bool cartesianAtom_ = false;    // the active atom has a Cartesian coordinate
  bool fractionalAtom_ = false;   // the active atom has a fractional coordinate
  bool unknownCartesian_ = false; // ... a Cartesian coordinate ? or .
  bool unknownFraction_ = false;  // ... a fractional coordinate ? or .
  bool thermalKnown_ = false;     // ... a thermal value that is a number
  bool labelKnown_ = false;       // ... a label that is not '?' or '.'
  std::array<double, 3> cartesian_{};  // the active atom's Cartesian position
  bool deliveredCartesian_ = false;    // see DeliveredAtomIsCartesian
  std::int64_t cartesianAtoms_ = 0;    // atoms handed out by Cartesian positions
  import::FractTransf fractTransf_;  // the block's Cartesian-to-fraction conversion
  std::string fractTransfError_;  // why an entry of it was refused, if one was
  bool cartnFrameGiven_ = false;  // the block gives items of its Cartesian frame
  std::array<bool, 6> unknownCell_{};  // cell values given as '?' or '.'
  std::int64_t noElement_ = 0;    // atoms handed out that name no element
  std::vector<std::string> noElementLabels_;  // the first labels of those, as shown
};

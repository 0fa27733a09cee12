// Every named value of a compiled system is a Variable: constants, process identifiers, clocks,
// integer, boolean and meta state variables, floating-point variables and the system-wide meta
// variables whose value lives in the variable itself.
//
// A variable is a trivial expression whose value is its integer value in a state. The System creates
// every variable, gives it its index and owns it; the byte-code machine reads and writes values
// through the operations below, each one virtual call and one vector access. Values are read through
// the state's read-only accessors and written through the writable ones, so that simultaneous updates
// read the values from before the step. A value outside a variable's range is refused (false), never
// clamped; a class that cannot be written throws Bug. Each class writes its line of the "layout"
// section of the compile-only listing.
#ifndef KALVEX_RUNTIME_VARIABLES_H
#define KALVEX_RUNTIME_VARIABLES_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

#include "runtime/expression.h"

class Location;

// A double truncated toward zero: `value` saturates to the int range (NaN gives 0), and `inRange`
// tells whether the truncated value was representable at all.
struct TruncatedDouble {
    int32_t value;
    bool inRange;
};
TruncatedDouble truncateTowardZero(double value) noexcept;

class Variable : public TrivialExpression {
  public:
    Variable(bool constant, int32_t initialValue, int32_t lowerBound, int32_t upperBound, std::string name);

    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override { return getValue(state); }
    bool isConstant() const override { return constant; }
    // Its value can be read without a state: that of a constant, also one that can be rebound.
    virtual bool holdsItsValue() const { return constant; }

    virtual int32_t getValue(PublicState& state);
    virtual double getDoubleValue(PublicState& state);
    // False when the value is refused; the state is then unchanged.
    virtual bool setValue(PublicState& state, int32_t value);
    // The value truncated toward zero and stored as setValue stores it; a NaN or a value beyond the
    // int range is refused.
    virtual bool setDoubleValue(PublicState& state, double value);
    virtual bool increment(PublicState& state, int32_t delta);
    virtual std::string getName() const;
    // The listing line, without its end.
    virtual void printLayout(std::ostream& out) const;
    // Setting a value that the compiled code treats as constant (a spawned process's parameters).
    virtual bool rebind(PublicState& state, int32_t value);
    virtual bool rebindDouble(PublicState& state, double value);
    virtual void markExtended();
    virtual bool isExtended() const;

    uint32_t getIndex() const noexcept { return index; }
    // Given by the System when it adds the variable; a variable reads its own index.
    void setIndex(uint32_t newIndex);
    int32_t getInitialValue() const noexcept { return initialValue; }
    // A spawned instance readied for other arguments gives its variables the initial values and names
    // that follow from them.
    void setInitialValue(int32_t value) noexcept { initialValue = value; }
    void setName(std::string newName) { name = std::move(newName); }
    int32_t getLowerBound() const noexcept { return lowerBound; }
    int32_t getUpperBound() const noexcept { return upperBound; }

  protected:
    bool inRange(int32_t value) const noexcept { return value >= lowerBound && value <= upperBound; }

    uint32_t index = 0;
    bool constant;
    int32_t initialValue;
    int32_t lowerBound;
    int32_t upperBound;
    std::string name;
    bool extended = false;
};

// A declared constant or a process identifier. A constant of a spawned process (extended) can be
// rebound and does not report itself constant, but still holds its value.
class ConstantVariable : public Variable {
  public:
    ConstantVariable(int32_t value, bool extended);

    int32_t getValue(PublicState&) override { return initialValue; }
    bool holdsItsValue() const override { return true; }
    void printLayout(std::ostream& out) const override;
    // Value and both bounds become the new value, for every user; the state is not used.
    bool rebind(PublicState& state, int32_t value) override;
};

class ConstantFPVariable : public Variable {
  public:
    explicit ConstantFPVariable(double value);

    double getDoubleValue(PublicState&) override { return value; }
    void printLayout(std::ostream& out) const override;
    bool rebindDouble(PublicState& state, double newValue) override;

  private:
    double value;
};

// Its integer value is its clock number (so it reports itself constant); the real value is the
// state's.
class ClockVariable : public Variable {
  public:
    ClockVariable(std::string name, int32_t clockNumber, double initialClockValue);

    int32_t getValue(PublicState&) override { return clockNumber; }
    double getDoubleValue(PublicState& state) override;
    // Resets the clock; a value outside [0, dbm::maxBoundValue] is refused.
    bool setValue(PublicState& state, int32_t value) override;
    bool setDoubleValue(PublicState& state, double value) override;
    void printLayout(std::ostream& out) const override;
    int32_t getClockNumber() const noexcept { return clockNumber; }
    double getInitialClockValue() const noexcept { return initialClockValue; }
    void setInitialClockValue(double value) noexcept { initialClockValue = value; }

  private:
    int32_t clockNumber;
    double initialClockValue;
};

// An integer variable in slot `slot` of the state's integer vector.
class StateVariable : public Variable {
  public:
    StateVariable(int32_t initialValue, int32_t lowerBound, int32_t upperBound, std::string name,
                  uint32_t slot);

    int32_t getValue(PublicState& state) override;
    bool setValue(PublicState& state, int32_t value) override;
    void printLayout(std::ostream& out) const override;
    uint32_t getSlot() const noexcept { return slot; }

  private:
    uint32_t slot;
};

// A variable kept with a state in its meta vector, outside the state's identity.
class StateMetaVariable : public Variable {
  public:
    StateMetaVariable(int32_t initialValue, int32_t lowerBound, int32_t upperBound, std::string name,
                      uint32_t slot);

    int32_t getValue(PublicState& state) override;
    bool setValue(PublicState& state, int32_t value) override;
    void printLayout(std::ostream& out) const override;
    uint32_t getSlot() const noexcept { return slot; }

  private:
    uint32_t slot;
};

// A floating-point variable in slot `slot` of the state's double vector; no range.
class FPVariable : public Variable {
  public:
    FPVariable(double initialValue, std::string name, uint32_t slot);

    int32_t getValue(PublicState& state) override;
    double getDoubleValue(PublicState& state) override;
    bool setValue(PublicState& state, int32_t value) override;
    bool setDoubleValue(PublicState& state, double value) override;
    void printLayout(std::ostream& out) const override;
    uint32_t getSlot() const noexcept { return slot; }
    double getInitialDoubleValue() const noexcept { return initialDoubleValue; }
    void setInitialDoubleValue(double value) noexcept { initialDoubleValue = value; }

  private:
    uint32_t slot;
    double initialDoubleValue;
};

// One element of a boolean array packed 32 to an integer slot: bit (bit mod 32) of slot `word`.
class StateBitVariable : public Variable {
  public:
    StateBitVariable(std::string name, int32_t bit, bool initialValue, uint32_t word);

    int32_t getValue(PublicState& state) override;
    // Any non-zero value sets the bit.
    bool setValue(PublicState& state, int32_t value) override;
    void printLayout(std::ostream& out) const override;
    uint32_t getMask() const noexcept { return mask; }
    uint32_t getWord() const noexcept { return word; }

  private:
    uint32_t mask;
    uint32_t word;
};

// One value for the whole system, whatever the state: setting it in one state sets it for all.
class SystemMetaVariable : public Variable {
  public:
    // The current value starts at the lower bound.
    SystemMetaVariable(int32_t initialValue, int32_t lowerBound, int32_t upperBound, std::string name);

    // The declared initialiser, which the model's own meta variables start at.
    void startAtInitialValue() noexcept { currentValue = getInitialValue(); }
    int32_t getValue(PublicState&) override { return currentValue; }
    bool setValue(PublicState& state, int32_t value) override;
    void printLayout(std::ostream& out) const override;

  private:
    int32_t currentValue;
};

class SystemMetaFPVariable : public Variable {
  public:
    SystemMetaFPVariable(double value, std::string name);

    int32_t getValue(PublicState& state) override;
    double getDoubleValue(PublicState&) override { return currentValue; }
    bool setValue(PublicState& state, int32_t value) override;
    bool setDoubleValue(PublicState& state, double value) override;
    void printLayout(std::ostream& out) const override;

  private:
    double currentValue;
};

// Whether process `process` stands in `location`: 1 or 0.
class LocationVariable : public Variable {
  public:
    LocationVariable(std::string name, int32_t process, Location* location);

    int32_t getValue(PublicState& state) override;
    void printLayout(std::ostream& out) const override;
    int32_t getProcess() const noexcept { return process; }
    Location* getLocation() const noexcept { return location; }

  private:
    int32_t process;
    Location* location;
};

#endif

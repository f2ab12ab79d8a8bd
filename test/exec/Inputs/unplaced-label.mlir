// A branch to a label that no mavo.label places.
%zero = mavo.constant #mavotest.zero
%nowhere = mavo.constant #mavo.label<"nowhere">
%exit = mavo.constant #mavo.imm<12, 93>
mavotest.addi %zero, %zero, %exit
mavotest.beq %zero, %zero, %nowhere : !mavo.label

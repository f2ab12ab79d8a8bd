// Test operations for folding and implicit constraints.
